#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <memory>
#include <string>
#include <string_view>

namespace sw {

// Serves the files of one folder read-only at "/" (GET and HEAD). A request
// can reach only regular files inside the folder: ".." and dot-names are
// refused, and the resolved path (symlinks followed) must still lie inside.
// Bodies are streamed from the open file, never read into memory.
//
// For a file X, a sibling X.br or X.gz made at build time is sent instead
// when the request's Accept-Encoding allows it. Content-hashed names
// ("name.0123abcd4567.js") never change content, so browsers may keep them
// for a year; every other name carries an ETag and is revalidated.
class StaticSite {
  public:
    static std::unique_ptr<StaticSite> Open(const std::string& folder, std::string& error);

    HttpResponse Serve(const HttpRequest& request) const;

    // Whether a file name carries a content hash: its second-to-last
    // dot-separated part is 8 or more lowercase hex digits.
    static bool IsHashedName(std::string_view fileName);
    // Whether `acceptEncoding` accepts `coding` (listed, or "*", with q above 0).
    static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

  private:
    explicit StaticSite(std::string root) : root(std::move(root)) {}
    // The canonical path of `path` when it is a regular file inside the folder.
    bool Resolve(const std::string& path, std::string& real) const;

    std::string root; // canonical, without a trailing slash
};

} // namespace sw
