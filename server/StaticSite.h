#pragma once

#include "HttpResponse.h"

#include <memory>
#include <string>
#include <string_view>

// Serves the files of one folder read-only at "/" (GET and HEAD). A request
// can reach only regular files inside the folder: ".." and dot-names are
// refused, and the resolved path (symlinks followed) must still lie inside.
class StaticSite {
  public:
    static std::unique_ptr<StaticSite> Open(const std::string& folder, std::string& error);

    HttpResponse Serve(std::string_view target, bool headOnly) const;

  private:
    explicit StaticSite(std::string root) : root(std::move(root)) {}

    std::string root; // canonical, without a trailing slash
};
