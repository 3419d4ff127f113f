/*
 * Checks a sync request on the calling thread, then hands the store call to a worker and turns its
 * outcome into an HTTP status. A check that fails in Handle leaves through Refuse, which logs it
 * and counts it. What passes is packed into a job that calls Run, counts the status and sends the
 * deferred answer. A request therefore gets either a returned response or a queued job, not both,
 * and when there are metrics each of these paths counts it once.
 */
#include "SyncHandler.h"

#include "HttpText.h"
#include "Metrics.h"
#include "ReportRateLimiter.h"
#include "ServerLog.h"
#include "StatsHandler.h"
#include "SyncCode.h"
#include "SyncWorker.h"

#include <cstdint>
#include <memory>

namespace sw {

namespace {

constexpr std::string_view kRecordPath = "/sync/record";

enum class Op { Read, Write, Delete };

// Every sync answer is one player's and must not be kept by a cache on the way.
HttpResponse Tagged(HttpResponse r, std::int64_t version) {
    // Appended, not assigned, so that an Allow or Retry-After line set by the caller survives.
    r.extraHeaders += "Cache-Control: no-store\r\n";
    // Zero stands for no version: plain errors, a delete's answer and a 412 for a record that does
    // not exist go out without an ETag.
    if (version > 0) r.extraHeaders += "ETag: \"" + std::to_string(version) + "\"\r\n";
    return r;
}

HttpResponse VersionReply(int status, std::int64_t version) {
    return Tagged(HttpResponse::Json(status, "{\"version\":" + std::to_string(version) + "}"), version);
}

// A version as an ETag gives it ("7"), or bare (7); empty for anything else.
std::optional<std::int64_t> ParseVersion(std::string_view tag) {
    // Quotes come off only as a pair. A single quote mark is too short for this test and is then
    // refused by the digit check, as is a weak tag such as W/"7".
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    // Eighteen digits stay below 10^18, which fits an int64, so the loop below cannot overflow.
    if (tag.empty() || tag.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : tag) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // Only zeros can end here, since a minus sign fails the digit check. Versions start at 1, so 0
    // would match no record.
    if (v <= 0) return std::nullopt;
    return v;
}

// Runs on the worker's thread. Each case returns its own success reply; any other outcome drops to
// the second switch, which needs `version` only for Stale.
HttpResponse Run(SyncStore& store, Op op, const SyncCode::Key& key, std::optional<std::int64_t> expected,
                 const std::string& body) {
    std::int64_t version = 0;
    SyncOutcome outcome = SyncOutcome::Failed;
    switch (op) {
    case Op::Read: {
        SyncEntry entry;
        outcome = store.Read(key, entry);
        if (outcome != SyncOutcome::Done) break;
        HttpResponse r;
        r.contentType = "application/octet-stream";
        r.body = std::move(entry.body);
        return Tagged(std::move(r), entry.version);
    }
    case Op::Write:
        outcome = store.Write(key, expected, body, version);
        // With no version expected the store can only have created the record, hence 201.
        if (outcome == SyncOutcome::Done) return VersionReply(expected ? 200 : 201, version);
        break;
    case Op::Delete:
        outcome = store.Delete(key, expected, version);
        if (outcome == SyncOutcome::Done) return Tagged(HttpResponse::Json(200, "{\"ok\":true}"), 0);
        break;
    }
    switch (outcome) {
    case SyncOutcome::NotFound:
        return Tagged(HttpResponse::Error(404, "no record for this code"), 0);
    case SyncOutcome::Stale: {
        // The current version, for the client to read, merge and try again.
        HttpResponse r =
            HttpResponse::Json(412, "{\"error\":\"the record has changed: read it, merge and write "
                                    "again\",\"version\":" +
                                        std::to_string(version) + "}");
        return Tagged(std::move(r), version);
    }
    // Failed ends here; Done has already returned from the first switch.
    default:
        return Tagged(HttpResponse::Error(503, "sync records unavailable, try again later"), 0);
    }
}

} // namespace

// For refusals that Handle decides itself. It counts the request, so a path that ends here must
// not count it again.
HttpResponse SyncHandler::Refuse(const HttpRequest& request, const RequestInfo& info,
                                 HttpResponse response) const {
    // The request as logged: never more of the target than a known path, lest
    // a client that put its code there have it written down.
    const std::string_view path = request.target.substr(0, request.target.find('?'));
    ServerLog::Refused(response.status, StatsHandler::ClientAddress(request, info.peer, context),
                       std::string(request.method) + " " +
                           std::string(path == kRecordPath ? kRecordPath : "/sync/..."),
                       response.body);
    if (context.metrics) context.metrics->CountRequest(Metrics::Route::Sync, response.status);
    return Tagged(std::move(response), 0);
}

// The target and method are checked first, so a 404 or 405 never reaches the rate limiter; then
// come the rate, the code and the preconditions.
std::optional<HttpResponse> SyncHandler::Handle(const HttpRequest& request, const RequestInfo& info,
                                                const DeferredAnswer& later) {
    const std::size_t queryAt = request.target.find('?');
    // Tested before the path, because a target with a query would fail the comparison below and
    // get a 404 that does not tell the client what to change.
    if (queryAt != std::string_view::npos)
        return Refuse(request, info,
                      HttpResponse::Error(
                          400, "the sync endpoints take no query string: the code goes in X-Sync-Code"));
    if (request.target != kRecordPath) return Refuse(request, info, HttpResponse::Error(404, "not found"));

    // Has no value only on the branch that returns 405, so it is set wherever it is read.
    Op op;
    if (request.method == "GET")
        op = Op::Read;
    else if (request.method == "PUT")
        op = Op::Write;
    else if (request.method == "DELETE")
        op = Op::Delete;
    else {
        HttpResponse r = HttpResponse::Error(405, "use GET, PUT or DELETE");
        r.extraHeaders = "Allow: GET, PUT, DELETE\r\n";
        return Refuse(request, info, std::move(r));
    }

    // Before the code is looked at, so that guessing codes costs the same.
    if (limiter && !limiter->Allow(StatsHandler::ClientAddress(request, info.peer, context), info.now)) {
        HttpResponse r = HttpResponse::Error(429, "too many sync requests, slow down");
        r.extraHeaders = "Retry-After: 1\r\n";
        return Refuse(request, info, std::move(r));
    }
    // From here on only the key is used; the job is given no copy of the code.
    const std::optional<SyncCode::Key> key = SyncCode::KeyFor(request.syncCode);
    if (!key) return Refuse(request, info, HttpResponse::Error(400, "X-Sync-Code must hold a transfer code"));

    std::optional<std::int64_t> expected;
    // A tag that does not parse is refused, not ignored: ignoring it would turn a conditional
    // delete into an unconditional one. A read pays no attention to If-Match.
    if (op != Op::Read && !request.ifMatch.empty()) {
        expected = ParseVersion(request.ifMatch);
        if (!expected)
            return Refuse(request, info, HttpResponse::Error(400, "If-Match takes the version read"));
    }
    // Past these checks a write has exactly one precondition. If-Match "7" alone leaves `expected`
    // at 7, a replacement; If-None-Match * alone leaves it empty, which the store takes as a
    // create. Both together, or neither, are refused.
    if (op == Op::Write) {
        if (!request.ifNoneMatch.empty() && (expected || request.ifNoneMatch != "*"))
            return Refuse(
                request, info,
                HttpResponse::Error(400, "If-None-Match takes * (create), and not beside If-Match"));
        if (!expected && request.ifNoneMatch.empty())
            return Refuse(request, info,
                          HttpResponse::Error(428, "a write needs If-Match with the version read, or "
                                                   "If-None-Match: * to create the record"));
        if (request.body.empty())
            return Refuse(request, info, HttpResponse::Error(400, "the record is empty"));
    }

    // Copied because the job may run after Handle has returned, and shared so that copying the job
    // does not copy the body. Reads and deletes carry an empty one and so add no bytes to the
    // queue.
    auto body = std::make_shared<const std::string>(op == Op::Write ? request.body : std::string_view{});
    // Taken out here so that the job does not capture this handler; the metrics object itself must
    // outlive the job.
    Metrics* metrics = context.metrics;
    // `body` is captured by copy, not moved, because body->size() is an argument of the same call
    // and may be evaluated after the capture.
    const bool queued = worker.Submit(
        [op, key = *key, expected, body, later, metrics](SyncStore* store) {
            HttpResponse r =
                store ? Run(*store, op, key, expected, *body)
                      : Tagged(HttpResponse::Error(503, "sync records unavailable, try again later"), 0);
            if (metrics) metrics->CountRequest(Metrics::Route::Sync, r.status);
            later.Answer(std::move(r));
        },
        body->size());
    // The refused job never runs, so `later` stays unused and this reply is the only one.
    if (!queued) {
        if (metrics) metrics->CountRequest(Metrics::Route::Sync, 503);
        HttpResponse r = HttpResponse::Error(503, "sync records busy, try again later");
        r.extraHeaders = "Retry-After: 1\r\n";
        return Tagged(std::move(r), 0);
    }
    return std::nullopt;
}

} // namespace sw
