#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Metrics.h"
#include "StatsForm.h"
#include "StatsReader.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class OpsSite;
class PackCatalogue;
class ReportRateLimiter;
class StaticSite;
class StatsStore;
class SyncWorker;

// What every loop's handler shares; any member may be null (not configured).
struct ServerContext {
    const StaticSite* site = nullptr;
    const PackCatalogue* packs = nullptr; // null: every level exists
    ReportRateLimiter* limiter = nullptr; // null: reports are not limited
    OpsSite* ops = nullptr;               // null: no /ops/ page (404)
    Metrics* metrics = nullptr;
    std::atomic<const StatsStore*> store{nullptr}; // for the health probes; null until open
    const std::atomic<bool>* draining = nullptr;   // set once a shutdown has begun
    std::string trustedProxy;                      // numeric address whose X-Real-IP is believed; empty: none
    SyncWorker* sync = nullptr;                    // null: no sync endpoints
    ReportRateLimiter* syncLimiter = nullptr;      // null: sync requests are not limited
};

// Decides what one request gets. Fetches are answered at once from the
// reader; a valid report is handed back to the caller, which answers only
// after the writer has committed it. Never throws on any input.
//
//   POST /pictures/get_params.php  pack, level           -> {"percent":mean,"people":count}
//   POST /pictures/set_params.php  pack, level, percent  -> {"ok":true} once stored
//   POST /pictures/get_bands.php   pack, level           -> {"bands":[ten counts]}
//   GET  /livez                    200 while the loops run
//   GET  /readyz                   200 while fetches can be answered and no shutdown has begun
//   GET  /healthz                  200 while ready and the store takes reports, else 503
//   GET  /metrics                  counters in the Prometheus text format
//   GET  /ops/...                  the level designers' page, when configured (OpsSite)
//   GET/HEAD anything else         the web folder, when one is served
class StatsHandler {
  public:
    struct Outcome {
        HttpResponse response;             // when report is empty
        std::optional<StatsReport> report; // to be committed, then answered
        Metrics::Route route = Metrics::Route::Other;
    };

    StatsHandler(StatsReader& reader, const ServerContext& context) : reader(&reader), context(context) {}
    // Without a reader yet (the store is not open): fetches get 503.
    explicit StatsHandler(const ServerContext& context) : context(context) {}
    void SetReader(StatsReader& r) { reader = &r; }

    // `peer` is the connection's numeric address.
    Outcome Handle(const HttpRequest& request, std::string_view peer,
                   std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // The player's address: the one the trusted proxy forwards, else the peer.
    static std::string_view ClientAddress(const HttpRequest& request, std::string_view peer,
                                          const ServerContext& context);

    static HttpResponse ReportStored();
    static HttpResponse ReportFailed();
    // The fetch reply for given totals; the mean is written in its shortest exact form.
    static std::string FetchReply(const LevelStats& stats);
    // The bands reply: reports per tenth of ink left, lowest band first.
    static std::string BandsReply(const LevelStats& stats);

  private:
    StatsReader* reader = nullptr;
    const ServerContext& context;
};

} // namespace sw
