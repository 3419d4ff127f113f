/*
 * Turns one request into either a finished response or a report for the caller to store. Handle
 * splits the target at the question mark and tries the form endpoints, the probes, the metrics,
 * the ops page and the web folder in that order, ending in 404. A form request passes the checks
 * of its method, query and type, then of its fields, then of the catalogue, before the reader or
 * the limiter is asked. The reply builders write JSON by hand, since its parts are fixed text and
 * numbers.
 */
#include "StatsHandler.h"

#include "HttpText.h"
#include "OpsSite.h"
#include "PackCatalogue.h"
#include "ReportRateLimiter.h"
#include "StaticSite.h"
#include "StatsStore.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace sw {

namespace {

constexpr std::string_view kFetchPath = "/pictures/get_params.php";
constexpr std::string_view kReportPath = "/pictures/set_params.php";
constexpr std::string_view kBandsPath = "/pictures/get_bands.php";

bool IsFormType(std::string_view contentType) {
    // Parameters are cut off first, so "application/x-www-form-urlencoded; charset=UTF-8" passes.
    // Without a semicolon, find gives npos and substr keeps the whole value.
    return IEquals(TrimOws(contentType.substr(0, contentType.find(';'))),
                   "application/x-www-form-urlencoded");
}

// Common checks of both endpoints; an error response, or none when the body
// may be read as a form.
std::optional<HttpResponse> CheckFormRequest(const HttpRequest& request, std::string_view query) {
    // A 405 response has to name the allowed methods, hence the extra header.
    if (request.method != "POST") {
        HttpResponse r = HttpResponse::Error(405, "use POST");
        r.extraHeaders = "Allow: POST\r\n";
        return r;
    }
    // A bare "?" at the end of the target leaves the query empty and passes.
    if (!query.empty()) return HttpResponse::Error(400, "fields go in the body, not the query string");
    if (!IsFormType(request.contentType))
        return HttpResponse::Error(400, "Content-Type must be application/x-www-form-urlencoded");
    return std::nullopt;
}

} // namespace

std::string StatsHandler::FetchReply(const LevelStats& stats) {
    std::string body = "{\"percent\":";
    char number[32];
    // A level without reports has no mean, and dividing by its count would give NaN, which JSON
    // cannot hold.
    if (stats.count <= 0) {
        body += '0';
    } else {
        // The mean uses the count before it is clamped for people. A sum of 7 over 2 reports gives
        // {"percent":3.5,"people":2}.
        const double mean = static_cast<double>(stats.sum) / static_cast<double>(stats.count);
        // Without a precision, to_chars writes the fewest digits that read back as the same
        // double, and always with a point whatever the locale: 200 over 3 becomes
        // 66.66666666666667.
        const auto [end, ec] = std::to_chars(number, number + sizeof number, mean);
        body.append(number, end);
    }
    // The game reads people as a 32-bit integer.
    const std::int64_t people = std::min<std::int64_t>(std::max<std::int64_t>(stats.count, 0),
                                                       std::numeric_limits<std::int32_t>::max());
    body += ",\"people\":";
    const auto [end, ec] = std::to_chars(number, number + sizeof number, people);
    body.append(number, end);
    body += '}';
    return body;
}

std::string StatsHandler::BandsReply(const LevelStats& stats) {
    std::string body = "{\"bands\":[";
    char number[32];
    // Empty bands are written as 0 and not left out, because a band is known only by its place in
    // the array.
    for (std::size_t b = 0; b < kInkBands; ++b) {
        if (b > 0) body += ',';
        // Clamped like people: the game reads each as a 32-bit integer.
        const std::int64_t n = std::min<std::int64_t>(std::max<std::int64_t>(stats.bands[b], 0),
                                                      std::numeric_limits<std::int32_t>::max());
        const auto [end, ec] = std::to_chars(number, number + sizeof number, n);
        body.append(number, end);
    }
    body += "]}";
    return body;
}

// The peer is compared as text, so the configured proxy must be written just as the connection
// reports it. A proxied request that forwards no address counts as the proxy's own. The result is
// a view into the request or `peer` and must not outlive them.
std::string_view StatsHandler::ClientAddress(const HttpRequest& request, std::string_view peer,
                                             const ServerContext& context) {
    // Behind the shipped proxy every connection comes from it; the player's
    // address is the one it forwards, and only it may say so.
    return !context.trustedProxy.empty() && peer == context.trustedProxy && !request.realIp.empty()
               ? request.realIp
               : peer;
}

HttpResponse StatsHandler::ReportStored() {
    return HttpResponse::Json(200, "{\"ok\":true}");
}

// The service counts a failed commit under this same status, so the two must change together.
HttpResponse StatsHandler::ReportFailed() {
    return HttpResponse::Error(503, "report not stored, try again later");
}

StatsHandler::Outcome StatsHandler::Handle(const HttpRequest& request, std::string_view peer,
                                           std::chrono::steady_clock::time_point now) {
    // Without a question mark queryAt is npos, and the path is the whole target.
    const std::size_t queryAt = request.target.find('?');
    const std::string_view path = request.target.substr(0, queryAt);
    const std::string_view query =
        queryAt == std::string_view::npos ? std::string_view{} : request.target.substr(queryAt + 1);
    using Route = Metrics::Route;

    // The bands take the fetch's form and rules; only the reply differs.
    if (path == kFetchPath || path == kBandsPath) {
        const Route route = path == kFetchPath ? Route::Fetch : Route::Bands;
        if (auto error = CheckFormRequest(request, query)) return {std::move(*error), std::nullopt, route};
        const auto parsed = StatsForm::ParseFetch(request.body);
        if (!parsed.value) return {HttpResponse::Error(400, parsed.error), std::nullopt, route};
        // Checked before the reader, which answers zeros for a level nobody reported and so cannot
        // tell an unknown level from an unplayed one.
        if (context.packs && !context.packs->Has(parsed.value->pack, parsed.value->level))
            return {HttpResponse::Error(404, "no such pack or level"), std::nullopt, route};
        // A missing reader and a failed fetch both leave `stats` empty and share the 503 below.
        const auto stats =
            reader ? reader->Fetch(parsed.value->pack, parsed.value->level) : std::optional<LevelStats>{};
        if (!stats)
            return {HttpResponse::Error(503, "statistics unavailable, try again later"), std::nullopt, route};
        return {HttpResponse::Json(200, route == Route::Fetch ? FetchReply(*stats) : BandsReply(*stats)),
                std::nullopt, route};
    }

    if (path == kReportPath) {
        if (auto error = CheckFormRequest(request, query))
            return {std::move(*error), std::nullopt, Route::Report};
        const auto parsed = StatsForm::ParseReport(request.body);
        if (!parsed.value) return {HttpResponse::Error(400, parsed.error), std::nullopt, Route::Report};
        if (context.packs && !context.packs->Has(parsed.value->pack, parsed.value->level))
            return {HttpResponse::Error(404, "no such pack or level"), std::nullopt, Route::Report};
        // Asked last, so malformed reports and unknown levels never reach the limiter.
        if (context.limiter) {
            if (!context.limiter->Allow(ClientAddress(request, peer, context), now)) {
                HttpResponse r = HttpResponse::Error(429, "too many reports, slow down");
                r.extraHeaders = "Retry-After: 1\r\n";
                return {std::move(r), std::nullopt, Route::Report};
            }
        }
        // The response is only a placeholder: while `report` is set, the caller answers once the
        // commit is decided.
        return {HttpResponse{}, parsed.value, Route::Report};
    }

    // Other methods on the probe and metrics paths are not refused here but fall through to the
    // last routes.
    const bool get = request.method == "GET" || request.method == "HEAD";
    if ((path == "/healthz" || path == "/readyz" || path == "/livez") && get) {
        HttpResponse r = HttpResponse::Json(200, "{\"ok\":true}");
        const bool draining = context.draining && context.draining->load();
        // Loaded once, so the null test and the calls below see the same store.
        const StatsStore* store = context.store.load();
        // /livez skips these tests and stays 200 during a shutdown or a store failure. A store
        // that answers fetches but takes no reports gives 200 on /readyz and 503 on /healthz.
        if (path != "/livez") {
            if (draining)
                r = HttpResponse::Error(503, "shutting down");
            else if (!store || !store->FetchesCurrent())
                r = HttpResponse::Error(503, "the store does not answer");
            else if (path == "/healthz" && !store->Healthy())
                r = HttpResponse::Error(503, "the store does not take reports");
        }
        // A cached answer would hide a change of state from the prober.
        r.extraHeaders = "Cache-Control: no-store\r\n";
        r.headOnly = request.method == "HEAD";
        return {std::move(r), std::nullopt, Route::Health};
    }
    if (path == "/metrics" && get && context.metrics) {
        HttpResponse r;
        r.contentType = "text/plain; version=0.0.4; charset=utf-8";
        r.body = context.metrics->Render(context.store.load(), context.draining && context.draining->load());
        r.extraHeaders = "Cache-Control: no-store\r\n";
        r.headOnly = request.method == "HEAD";
        return {std::move(r), std::nullopt, Route::Metrics};
    }

    // Comes before the web folder, so a file there cannot shadow the ops page. Requests of any
    // method are passed on.
    if (context.ops && OpsSite::Owns(path))
        return {context.ops->Serve(request, path, context.store.load()), std::nullopt, Route::Other};
    if (context.site && get) return {context.site->Serve(request), std::nullopt, Route::Static};
    return {HttpResponse::Error(404, "not found"), std::nullopt, Route::Other};
}

} // namespace sw
