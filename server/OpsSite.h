#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "LevelStats.h"
#include "ReportRing.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class ContentDifficulty;
class StatsStore;

// The level designers' page, served at /ops/ when the server has a token:
//
//   GET /ops/                 the page (static files built into the server; they hold no data)
//   GET /ops/api/levels       every level's reports, bands, median ink left and content difficulty
//   GET /ops/api/reports      reports stored per minute by this instance over the last six hours
//
// The API answers only "Authorization: Bearer TOKEN" (compared in constant time); anything else
// gets 401 and no data. Figures come from the store's in-memory cache, never a query.
class OpsSite {
  public:
    // Reads the token: the file's first line. Refused (with the reason) unless the file is a regular
    // file of this process's user with no group or other permission bits, and the token not empty.
    static std::unique_ptr<OpsSite> Open(const std::string& tokenFile, std::string& error);

    void SetDifficulty(const ContentDifficulty* d) { difficulty = d; }
    ReportRing& Ring() { return ring; }

    static bool Owns(std::string_view path) { return path == "/ops" || path.starts_with("/ops/"); }
    // `store` may be null (not open yet): the API then answers 503.
    HttpResponse Serve(const HttpRequest& request, std::string_view path, const StatsStore* store) const;

    // Whether an Authorization header carries the token; time independent of where they differ.
    bool Authorised(std::string_view header) const;

    // The body of /ops/api/levels for these rows (sorted by pack and level inside).
    std::string LevelsJson(std::vector<LevelDelta> rows) const;
    // The median ink left of a level's bands, linear inside its band (-1 without banded reports).
    static double MedianInk(const InkBands& bands);

  private:
    std::string token;
    const ContentDifficulty* difficulty = nullptr;
    ReportRing ring;
};

// The page's files, built in from server/ops/ (and uPlot from npm) at build time.
struct OpsFile {
    std::string_view name; // "index.html", "ops.js", ...
    std::string_view type; // Content-Type
    std::string_view body;
};
std::span<const OpsFile> OpsFiles();

} // namespace sw
