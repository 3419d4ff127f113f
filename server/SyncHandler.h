#pragma once

#include "HttpService.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace sw {

class Metrics;
class ReportRateLimiter;
class SyncWorker;
struct ServerContext;

// The sync endpoints: one opaque record per transfer code, kept by the
// hash of the code. The code travels in the X-Sync-Code header only, never
// in the URL, and is never logged; the server knows nothing of what the
// record holds (the clients merge).
//
//   GET    /sync/record                       200 the record, ETag "<version>"; 404 none
//   PUT    /sync/record  If-None-Match: *     201 created (version 1); 412 one exists
//   PUT    /sync/record  If-Match: "<v>"      200 replaced (version v+1); 412 stale
//   DELETE /sync/record  [If-Match: "<v>"]    200 deleted; 404 none; 412 stale
//
// A stale write's 412 carries the current version (ETag and body), so the
// client reads, merges and writes again. A bad or missing code is 400, a
// PUT with neither precondition 428, a body over the cap 413 (refused by the
// parser), a client past its rate 429, the store unreachable 503.
class SyncHandler {
  public:
    static constexpr std::string_view kPrefix = "/sync/";

    SyncHandler(const ServerContext& context, SyncWorker& worker, ReportRateLimiter* limiter)
        : context(context), worker(worker), limiter(limiter) {}

    static bool Owns(std::string_view target) { return target.starts_with(kPrefix); }

    // The answer now, or none when a job will answer through `later`.
    std::optional<HttpResponse> Handle(const HttpRequest& request, const RequestInfo& info,
                                       const DeferredAnswer& later);

  private:
    HttpResponse Refuse(const HttpRequest& request, const RequestInfo& info, HttpResponse response) const;

    const ServerContext& context;
    SyncWorker& worker;
    ReportRateLimiter* limiter; // null: no limit
};

} // namespace sw
