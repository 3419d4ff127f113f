/*
 * Turns an HttpResponse into the bytes that go on the wire and builds the JSON replies. AppendTo
 * writes status line, headers and blank line to the caller's buffer, then the body text if one is
 * due. A file body adds just its length here, and its descriptor is closed when the FileBody is
 * destroyed.
 */
#include "HttpResponse.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <unistd.h>

namespace sw {

namespace {

std::string_view Reason(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 301:
        return "Moved Permanently";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Content Too Large";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

// The Date header changes once a second; formatting it per response would
// cost more than the rest of the headers together.
std::string_view DateHeader() {
    // Per thread, so no lock is needed. The returned view shows this buffer, which a later call on
    // the same thread may rewrite, so copy it at once as AppendTo does. The start value -1 makes
    // the first call format.
    thread_local time_t cachedSecond = -1;
    thread_local char cached[64];
    thread_local std::size_t cachedLength = 0;
    const time_t now = time(nullptr);
    if (now != cachedSecond) {
        tm utc{};
        gmtime_r(&now, &utc);
        cachedLength = strftime(cached, sizeof cached, "Date: %a, %d %b %Y %H:%M:%S GMT\r\n", &utc);
        cachedSecond = now;
    }
    return {cached, cachedLength};
}

} // namespace

FileBody::~FileBody() {
    if (fd >= 0) ::close(fd);
}

HttpResponse HttpResponse::Json(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Error(int status, std::string_view message) {
    std::string body = "{\"error\":\"";
    for (char c : message) {
        // As unsigned, UTF-8 bytes from 0x80 up are not below 0x20 and pass through unchanged. A
        // line feed, 0x0a, takes hex[0] and hex[10], which ends the escape in 0a.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            body += '\\';
            body += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            body += "\\u00";
            body += hex[u >> 4];
            body += hex[u & 15];
        } else {
            body += c;
        }
    }
    body += "\"}";
    return Json(status, std::move(body));
}

void HttpResponse::AppendTo(std::string& out, bool keepAlive) const {
    char number[24];
    out += "HTTP/1.1 ";
    auto [end, ec] = std::to_chars(number, number + sizeof number, status);
    out.append(number, end);
    out += ' ';
    out += Reason(status);
    out += "\r\n";
    out += DateHeader();
    if (status != 304) { // a 304 has no body, so nothing to describe
        out += "Content-Type: ";
        out += contentType;
        out += "\r\nContent-Length: ";
        const std::uint64_t size = file ? static_cast<std::uint64_t>(file->size) : body.size();
        const auto length = std::to_chars(number, number + sizeof number, size);
        out.append(number, length.ptr);
        out += "\r\n";
    }
    // Goes in as it is, so each line must bring its own CRLF, or the next header would run into
    // it.
    out += extraHeaders;
    if (!keepAlive) out += "Connection: close\r\n";
    out += "\r\n";
    // Body bytes after a HEAD or 304 reply would be read by the client as the start of the next
    // response.
    if (!headOnly && status != 304 && !file) out += body;
}

} // namespace sw
