#include "StatsHandler.h"

#include "StaticSite.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view kFetchPath = "/pictures/get_params.php";
constexpr std::string_view kReportPath = "/pictures/set_params.php";

bool IsFormType(std::string_view contentType) {
    std::string_view media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && (media.back() == ' ' || media.back() == '\t'))
        media.remove_suffix(1);
    constexpr std::string_view form = "application/x-www-form-urlencoded";
    if (media.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        char c = media[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != form[i]) return false;
    }
    return true;
}

// Common checks of both endpoints; an error response, or none when the body
// may be read as a form.
std::optional<HttpResponse> CheckFormRequest(const HttpRequest& request, std::string_view query) {
    if (request.method != "POST") {
        HttpResponse r = HttpResponse::Error(405, "use POST");
        r.extraHeaders = "Allow: POST\r\n";
        return r;
    }
    if (!query.empty()) return HttpResponse::Error(400, "fields go in the body, not the query string");
    if (!IsFormType(request.contentType))
        return HttpResponse::Error(400, "Content-Type must be application/x-www-form-urlencoded");
    return std::nullopt;
}

} // namespace

std::string StatsHandler::FetchReply(const LevelStats& stats) {
    std::string body = "{\"percent\":";
    char number[32];
    if (stats.count <= 0) {
        body += '0';
    } else {
        const double mean = static_cast<double>(stats.sum) / static_cast<double>(stats.count);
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

HttpResponse StatsHandler::ReportStored() {
    return HttpResponse::Json(200, "{\"ok\":true}");
}

HttpResponse StatsHandler::ReportFailed() {
    return HttpResponse::Error(503, "report not stored, try again later");
}

StatsHandler::Outcome StatsHandler::Handle(const HttpRequest& request) {
    const std::size_t queryAt = request.target.find('?');
    const std::string_view path = request.target.substr(0, queryAt);
    const std::string_view query =
        queryAt == std::string_view::npos ? std::string_view{} : request.target.substr(queryAt + 1);

    if (path == kFetchPath) {
        if (auto error = CheckFormRequest(request, query)) return {std::move(*error), std::nullopt};
        const auto parsed = StatsForm::ParseFetch(request.body);
        if (!parsed.value) return {HttpResponse::Error(400, parsed.error), std::nullopt};
        const auto stats = reader.Fetch(parsed.value->pack, parsed.value->level);
        if (!stats)
            return {HttpResponse::Error(503, "statistics unavailable, try again later"), std::nullopt};
        return {HttpResponse::Json(200, FetchReply(*stats)), std::nullopt};
    }

    if (path == kReportPath) {
        if (auto error = CheckFormRequest(request, query)) return {std::move(*error), std::nullopt};
        const auto parsed = StatsForm::ParseReport(request.body);
        if (!parsed.value) return {HttpResponse::Error(400, parsed.error), std::nullopt};
        return {HttpResponse{}, parsed.value};
    }

    if (site && (request.method == "GET" || request.method == "HEAD"))
        return {site->Serve(request.target, request.method == "HEAD"), std::nullopt};
    return {HttpResponse::Error(404, "not found"), std::nullopt};
}
