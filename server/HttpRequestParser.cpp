/*
 * Splits the bytes at the front of a buffer into one request and says whether it is whole, still
 * arriving or unusable. Parse looks for the blank line that ends the head, has ParseRequestLine
 * check the first line, walks the header lines, then compares the declared body length with the
 * bytes present. Each call starts over from the first byte. The request may be partly filled when
 * the result is not Complete, so look at the status first.
 */
#include "HttpRequestParser.h"

#include "HttpText.h"

#include <cstdint>

namespace sw {

namespace {

using Result = HttpRequestParser::Result;
using Status = HttpRequestParser::Status;

// The reason is kept as a view, so pass text that outlives the Result, such as the literals used
// here.
Result Invalid(std::string_view why) {
    Result r;
    r.status = Status::Invalid;
    r.error = why;
    return r;
}

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

// Expects exactly two single spaces: a second space in a row leaves the target empty, and a third
// ends up in the version, which then matches neither literal. The request is written only once all
// three parts have passed.
bool ParseRequestLine(std::string_view line, HttpRequest& request, bool& http11) {
    const std::size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos || sp1 == 0 || sp1 > 16) return false;
    const std::string_view method = line.substr(0, sp1);
    for (char c : method)
        if (c < 'A' || c > 'Z') return false;
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return false;
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (target.empty() || target.front() != '/' || target.size() > 2048) return false;
    // Leaves visible ASCII. Where char is signed, bytes from 0x80 up are negative and fail the
    // first comparison, otherwise the second.
    for (char c : target)
        if (c <= 0x20 || c >= 0x7f) return false;
    const std::string_view version = line.substr(sp2 + 1);
    if (version == "HTTP/1.1")
        http11 = true;
    else if (version == "HTTP/1.0")
        http11 = false;
    else
        return false;
    request.method = method;
    request.target = target;
    return true;
}

} // namespace

HttpRequestParser::Result HttpRequestParser::Parse(std::string_view data, const Limits& limits,
                                                   HttpRequest& request) {
    // Tolerate the stray CRLF some clients send after a body.
    std::size_t start = 0;
    while (data.size() - start >= 2 && data[start] == '\r' && data[start + 1] == '\n' && start < 8)
        start += 2;
    const std::string_view rest = data.substr(start);

    const std::size_t headEnd = rest.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // No blank line yet: refuse once the cap is passed, or a head that never ends would be
        // waited for without limit.
        if (rest.size() > limits.maxHeadBytes) return Invalid("request head too large");
        // A line ended by a bare LF would never make the CRLF CRLF this waits
        // for: say so now rather than at the read timeout.
        for (std::size_t i = rest.find('\n'); i != std::string_view::npos; i = rest.find('\n', i + 1))
            if (i == 0 || rest[i - 1] != '\r') return Invalid("lines must end with CRLF");
        return {};
    }
    if (headEnd + 4 > limits.maxHeadBytes) return Invalid("request head too large");

    std::string_view head = rest.substr(0, headEnd);
    request = HttpRequest{};

    std::size_t lineEnd = head.find("\r\n");
    bool http11 = false;
    if (!ParseRequestLine(head.substr(0, lineEnd), request, http11)) return Invalid("malformed request line");

    bool haveLength = false;
    std::uint64_t contentLength = 0;
    bool haveType = false;
    int hosts = 0;
    bool connectionClose = false;
    bool connectionKeepAlive = false;
    bool expectContinue = false;

    // The blank line was cut off above, so the last header has no CRLF: find gives npos, substr
    // takes all that is left, and the loop ends after that line. With no headers at all it does
    // not run.
    while (lineEnd != std::string_view::npos) {
        head.remove_prefix(lineEnd + 2);
        lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        if (line.empty() || line.front() == ' ' || line.front() == '\t') return Invalid("malformed header");
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return Invalid("malformed header");
        const std::string_view name = line.substr(0, colon);
        for (char c : name)
            if (!IsTokenChar(c)) return Invalid("malformed header");
        const std::string_view value = TrimOws(line.substr(colon + 1));
        // A lone CR or LF inside a value is caught here, since only the CRLF pair splits lines.
        for (char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && u != '\t') || u == 0x7f) return Invalid("malformed header");
        }

        if (IEquals(name, "content-length")) {
            // Eighteen digits at most stay below 10^18, which fits 64 bits, so the sum below
            // cannot overflow. A second Content-Length is refused even if it repeats the same
            // number.
            if (haveLength || value.empty() || value.size() > 18) return Invalid("bad Content-Length");
            for (char c : value) {
                if (c < '0' || c > '9') return Invalid("bad Content-Length");
                contentLength = contentLength * 10 + static_cast<std::uint64_t>(c - '0');
            }
            haveLength = true;
        } else if (IEquals(name, "transfer-encoding")) {
            // Ignoring the header would take the coded body's bytes for the next request.
            return Invalid("transfer codings are not accepted, send Content-Length");
        } else if (IEquals(name, "content-type")) {
            if (haveType) return Invalid("duplicate Content-Type");
            haveType = true;
            request.contentType = value;
        } else if (IEquals(name, "accept-encoding")) {
            // A list header may repeat; the first is enough to pick an encoding.
            if (request.acceptEncoding.empty()) request.acceptEncoding = value;
        } else if (IEquals(name, "if-none-match")) {
            if (request.ifNoneMatch.empty()) request.ifNoneMatch = value;
        } else if (IEquals(name, "if-match")) {
            if (!request.ifMatch.empty()) return Invalid("duplicate If-Match");
            request.ifMatch = value;
        } else if (IEquals(name, "x-sync-code")) {
            if (!request.syncCode.empty()) return Invalid("duplicate X-Sync-Code");
            request.syncCode = value;
        } else if (IEquals(name, "authorization")) {
            if (!request.authorization.empty()) return Invalid("duplicate Authorization");
            request.authorization = value;
        } else if (IEquals(name, "x-real-ip")) {
            if (!request.realIp.empty()) return Invalid("duplicate X-Real-IP");
            request.realIp = value;
        } else if (IEquals(name, "host")) {
            ++hosts;
        } else if (IEquals(name, "connection")) {
            std::string_view tokens = value;
            while (!tokens.empty()) {
                const std::size_t comma = tokens.find(',');
                const std::string_view token = TrimOws(tokens.substr(0, comma));
                if (IEquals(token, "close"))
                    connectionClose = true;
                else if (IEquals(token, "keep-alive"))
                    connectionKeepAlive = true;
                tokens = comma == std::string_view::npos ? std::string_view{} : tokens.substr(comma + 1);
            }
        } else if (IEquals(name, "expect")) {
            if (!IEquals(value, "100-continue")) return Invalid("unsupported expectation");
            expectContinue = true;
        }
    }

    if (hosts > 1 || (http11 && hosts == 0)) return Invalid("a single Host header is required");
    const bool large = !limits.largeBodyPrefix.empty() && request.target.starts_with(limits.largeBodyPrefix);
    // Judged from the declared length, before the body has to arrive; with no Content-Length it is
    // 0 and passes.
    if (contentLength > (large ? limits.maxLargeBodyBytes : limits.maxBodyBytes)) {
        Result r = Invalid("request body too large");
        if (large) r.refusal = 413; // the game's form endpoints keep their plain 400
        return r;
    }

    // Close wins when both tokens are present. With neither, HTTP/1.1 stays open and HTTP/1.0
    // closes.
    request.keepAlive = http11 ? !connectionClose : (connectionKeepAlive && !connectionClose);

    const std::size_t bodyStart = start + headEnd + 4;
    // The limits are of type size_t, so a length that passed them is not cut by this cast.
    const auto length = static_cast<std::size_t>(contentLength);
    // bodyStart lies within the data because the blank line was found, so the subtraction cannot
    // wrap.
    if (data.size() - bodyStart < length) {
        Result r;
        r.headComplete = true;
        r.expectContinue = expectContinue;
        return r;
    }
    request.body = data.substr(bodyStart, length);
    Result r;
    r.status = Status::Complete;
    // Skipped CRLFs count too: one CRLF before a bare "GET / HTTP/1.0" head gives start 2 and
    // headEnd 14, so 2 + 14 + 4 + 0 = 20 bytes are consumed. What follows belongs to the next
    // request.
    r.consumed = bodyStart + length;
    r.headComplete = true;
    return r;
}

} // namespace sw
