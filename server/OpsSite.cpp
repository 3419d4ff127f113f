/*
 * Answers requests under /ops: a page built from a list of named files, and a JSON API for level
 * totals and reports per minute. Open reads a token from a file and yields a site only if the file
 * and token pass its checks. Serve settles the method first, then the redirect, then the API,
 * where the token is compared before any data is gathered; the page's own files need no token.
 * Level figures come from the store passed with each call, and the per-minute counts from the
 * ring.
 */
#include "OpsSite.h"

#include "ContentDifficulty.h"
#include "StatsStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace {

constexpr const char* kPageHeaders =
    "Cache-Control: no-cache\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline';"
    " img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'\r\n";
constexpr const char* kApiHeaders = "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";

void AppendNumber(std::string& out, double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}
// The longest 64-bit value takes 20 characters with its sign, so the buffer always holds it.
void AppendInt(std::string& out, std::int64_t value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

} // namespace

// `error` must be empty on entry: after the checks, any text in it is taken as a failure.
std::unique_ptr<OpsSite> OpsSite::Open(const std::string& tokenFile, std::string& error) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks below use the
    // open descriptor, not the name, so they judge the same file that is then read.
    const int fd = ::open(tokenFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot open the ops token file " + tokenFile + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    std::string text;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the ops token file " + tokenFile + " is not a regular file";
    } else if (info.st_uid != ::geteuid()) {
        error = "the ops token file " + tokenFile + " is not owned by the server's user (uid " +
                std::to_string(::geteuid()) + ")";
    } else if ((info.st_mode & 077) != 0) {
        error = "the ops token file " + tokenFile + " may be read by others: make it mode 600 (chmod 600 " +
                tokenFile + ")";
    } else {
        char buf[4096];
        ssize_t n;
        // The size test bounds how much is kept at 65536 bytes. A read error ends the loop just as
        // the end of the file does, leaving the length check to judge what was read.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536)
            text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!error.empty()) return nullptr;
    // Without a line break find_first_of gives npos and the whole text stays. Blanks are trimmed
    // only at the end, so a leading one is part of the token.
    text = text.substr(0, text.find_first_of("\r\n"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.size() < 16) {
        error = "the ops token file " + tokenFile +
                " must hold a token of 16 characters or more on its first line";
        return nullptr;
    }
    auto site = std::unique_ptr<OpsSite>(new OpsSite());
    site->token = std::move(text);
    return site;
}

// The scheme is matched without regard to case: setting bit 0x20 turns 'B' (0x42) into 'b' (0x62).
// A header without it leaves `given` empty, yet the loop still runs in full; the token itself must
// match exactly, length included.
bool OpsSite::Authorised(std::string_view header) const {
    constexpr std::string_view kScheme = "Bearer ";
    const bool scheme = header.size() >= kScheme.size() &&
                        std::equal(kScheme.begin(), kScheme.end(), header.begin(),
                                   [](char a, char b) { return a == b || (a | 0x20) == (b | 0x20); });
    const std::string_view given = scheme ? header.substr(kScheme.size()) : std::string_view{};
    // Every byte of the token is looked at whatever the header holds, so the time says nothing
    // about how much of a guess was right.
    unsigned diff = given.size() != token.size() ? 1u : 0u;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= static_cast<unsigned>(g ^ static_cast<unsigned char>(token[i]));
    }
    return scheme && diff == 0;
}

// Estimates the median percent from the bands, taking reports as evenly spread within each; -1
// means no band holds any. With 1 report in band 2 and 3 in band 7, half is 2: band 2 reaches only
// 1, so the result is 70 + 10 * (2 - 1) / 3, about 73.3. Negative counts are taken as 0.
double OpsSite::MedianInk(const InkBands& bands) {
    std::int64_t total = 0;
    for (std::int64_t n : bands)
        total += std::max<std::int64_t>(n, 0);
    if (total <= 0) return -1;
    const double half = static_cast<double>(total) / 2;
    double before = 0;
    for (std::size_t b = 0; b < kInkBands; ++b) {
        const double n = static_cast<double>(std::max<std::int64_t>(bands[b], 0));
        if (n > 0 && before + n >= half) return 10.0 * static_cast<double>(b) + 10.0 * (half - before) / n;
        before += n;
    }
    return 100;
}

// Takes the rows by value because it both extends and sorts them.
std::string OpsSite::LevelsJson(std::vector<LevelDelta> rows) const {
    // With the content known, every level of it is listed, reported or not (the funnel's zeros).
    if (difficulty) {
        // A sorted copy of the keys to search, so rows can grow in the loop below without
        // disturbing the lookup.
        std::vector<std::pair<std::int32_t, std::int32_t>> known;
        for (const LevelDelta& r : rows)
            known.emplace_back(r.pack, r.level);
        std::sort(known.begin(), known.end());
        for (const auto& [key, figure] : difficulty->All())
            if (!std::binary_search(known.begin(), known.end(), key))
                rows.push_back(LevelDelta{key.first, key.second, 0, 0, {}});
    }
    std::sort(rows.begin(), rows.end(), LevelOrder);
    std::string out = "{\"levels\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LevelDelta& r = rows[i];
        if (i > 0) out += ',';
        out += "{\"pack\":";
        AppendInt(out, r.pack);
        out += ",\"level\":";
        AppendInt(out, r.level);
        out += ",\"reports\":";
        AppendInt(out, r.count);
        out += ",\"meanInk\":";
        // Rounded to one decimal: a sum of 200 over 3 reports gives round(666.67) / 10 = 66.7.
        // With no reports there is no mean, so null also avoids dividing by zero.
        if (r.count > 0)
            AppendNumber(out,
                         std::round(10.0 * static_cast<double>(r.sum) / static_cast<double>(r.count)) / 10);
        else
            out += "null";
        out += ",\"medianInk\":";
        // May be null beside a real mean: reports stored before the bands were kept count in the
        // mean but in no band.
        const double median = MedianInk(r.bands);
        if (median >= 0)
            AppendNumber(out, std::round(median * 10) / 10);
        else
            out += "null";
        out += ",\"bands\":[";
        for (std::size_t b = 0; b < kInkBands; ++b) {
            if (b > 0) out += ',';
            AppendInt(out, r.bands[b]);
        }
        out += "],\"difficulty\":";
        const int d = difficulty ? difficulty->Of(r.pack, r.level) : -1;
        if (d >= 0)
            AppendInt(out, d);
        else
            out += "null";
        out += '}';
    }
    out += "]}";
    return out;
}

// `path` must be "/ops" or at least five characters long, since substr(5) below throws on anything
// shorter.
HttpResponse OpsSite::Serve(const HttpRequest& request, std::string_view path,
                            const StatsStore* store) const {
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        HttpResponse r = HttpResponse::Error(405, "use GET");
        r.extraHeaders = "Allow: GET, HEAD\r\n";
        return r;
    }
    if (path == "/ops") {
        HttpResponse r = HttpResponse::Error(301, "moved to /ops/");
        r.extraHeaders = "Location: /ops/\r\n";
        return r;
    }
    if (path.starts_with("/ops/api/")) {
        HttpResponse r;
        // Comes before the API paths are told apart, so a caller without the token gets 401 for
        // unknown names too and cannot learn which exist.
        if (!Authorised(request.authorization)) {
            r = HttpResponse::Error(401, "unauthorized");
            r.extraHeaders = std::string("WWW-Authenticate: Bearer\r\n") + kApiHeaders;
        } else if (path == "/ops/api/levels") {
            if (!store) {
                r = HttpResponse::Error(503, "statistics unavailable, try again later");
            } else {
                r = HttpResponse::Json(200, LevelsJson(store->Levels()));
            }
            r.extraHeaders = kApiHeaders;
        } else if (path == "/ops/api/reports") {
            const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            const std::vector<ReportRing::Minute> minutes = ring.Last(now);
            // Only the first minute's start is sent; the reader places entry i at from + 60 * i.
            // An empty list gives from 0.
            std::string body = "{\"step\":60,\"from\":";
            AppendInt(body, minutes.empty() ? 0 : minutes.front().start);
            body += ",\"reports\":[";
            for (std::size_t i = 0; i < minutes.size(); ++i) {
                if (i > 0) body += ',';
                AppendInt(body, static_cast<std::int64_t>(minutes[i].reports));
            }
            body += "]}";
            r = HttpResponse::Json(200, std::move(body));
            r.extraHeaders = kApiHeaders;
        } else {
            r = HttpResponse::Error(404, "not found");
        }
        r.headOnly = head;
        return r;
    }
    // Drops the "/ops/" prefix, so "/ops/app.js" looks for "app.js". The name must equal a listed
    // one exactly; no path from the request is opened on disk here.
    const std::string_view name = path == "/ops/" ? std::string_view("index.html") : path.substr(5);
    for (const OpsFile& file : OpsFiles()) {
        if (file.name != name) continue;
        HttpResponse r;
        r.contentType = std::string(file.type) + "; charset=utf-8";
        r.body = std::string(file.body);
        r.extraHeaders = kPageHeaders;
        r.headOnly = head;
        return r;
    }
    return HttpResponse::Error(404, "not found");
}

} // namespace sw
