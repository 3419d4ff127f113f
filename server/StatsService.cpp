/*
 * Runs one event loop's requests through the handlers and sees to the counting and logging around
 * them. Handle opens the reader when the store is there, passes sync targets to their own handler,
 * and returns other answers at once. A valid report goes to the writer instead, and the empty
 * return means that the callback will answer through `later`.
 */
#include "StatsService.h"

#include "OpsSite.h"
#include "ReportWriter.h"
#include "ServerLog.h"
#include "StatsReader.h"
#include "StatsStore.h"

#include <ctime>

namespace sw {

namespace {

using Clock = std::chrono::steady_clock;

// Every request is counted, but only those that got as far as the store are timed. Quick refusals
// such as 400 or 429 would pull the durations down.
void Count(Metrics* metrics, Metrics::Route route, int status, Clock::time_point started) {
    if (!metrics) return;
    metrics->CountRequest(route, status);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (route == Metrics::Route::Fetch && status == 200) metrics->ObserveFetch(seconds);
    if (route == Metrics::Route::Report && (status == 200 || status == 503)) metrics->ObserveReport(seconds);
}

} // namespace

StatsService::StatsService(const ServerContext& context, ReportWriter& writer)
    : context(context), handler(context), writer(writer) {
    if (context.sync) sync.emplace(context, *context.sync, context.syncLimiter);
}

// Defined here because the header only forward-declares StatsReader, and unique_ptr needs the
// complete type to delete it.
StatsService::~StatsService() = default;

std::optional<HttpResponse> StatsService::Handle(const HttpRequest& request, const RequestInfo& info,
                                                 const DeferredAnswer& later) {
    // Tried again on each request until a reader exists; until then the handler answers fetches
    // with 503.
    if (!reader) {
        if (StatsStore* store = writer.Store()) {
            reader = store->OpenReader();
            if (reader) handler.SetReader(*reader);
        }
    }
    if (sync && SyncHandler::Owns(request.target)) return sync->Handle(request, info, later);
    StatsHandler::Outcome outcome = handler.Handle(request, info.peer, info.now);
    if (outcome.report) {
        // The callback may run after this call has returned, so it captures copies and neither
        // `this` nor the request.
        Metrics* metrics = context.metrics;
        OpsSite* ops = context.ops;
        const Clock::time_point started = info.started;
        writer.Submit(*outcome.report, [later, metrics, ops, started](bool committed) {
            Count(metrics, Metrics::Route::Report, committed ? 200 : 503, started);
            // Only committed reports enter the ring.
            if (committed && ops) ops->Ring().Add(std::time(nullptr));
            later.Answer(committed ? StatsHandler::ReportStored() : StatsHandler::ReportFailed());
        });
        return std::nullopt;
    }
    // The target is cut to 200 characters to bound the log line.
    if (outcome.response.status >= 400)
        ServerLog::Refused(outcome.response.status, StatsHandler::ClientAddress(request, info.peer, context),
                           std::string(request.method) + " " + std::string(request.target.substr(0, 200)),
                           outcome.response.body);
    Count(context.metrics, outcome.route, outcome.response.status, info.started);
    return std::move(outcome.response);
}

// There is no parsed request here, so the log gets the peer's address and the count goes to Other.
void StatsService::Refused(int status, const RequestInfo& info, std::string_view why) {
    ServerLog::Refused(status, info.peer, "", why);
    Count(context.metrics, Metrics::Route::Other, status, info.started);
}

void StatsService::ConnectionOpened() {
    if (context.metrics) context.metrics->ConnectionOpened();
}

void StatsService::ConnectionClosed() {
    if (context.metrics) context.metrics->ConnectionClosed();
}

void StatsService::ConnectionRefused() {
    if (context.metrics) context.metrics->ConnectionRefused();
}

} // namespace sw
