// What the desktop and the browser HTTP bodies share: form bodies as application/x-www-form-urlencoded
// and how a transfer's outcome reads.
#include "platform/Http.h"

#include <algorithm>
#include <cctype>

namespace sw {

namespace {

// Works on bytes, so a UTF-8 "é" comes out as "%C3%A9". A space becomes '+', and a literal '+'
// becomes "%2B", which keeps the two apart. The loop variable is unsigned because a negative char
// would index outside hex.
std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '*')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// std::tolower is undefined for negative values, hence the cast through unsigned char.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// RFC 9110's token: what a method or a header name may be made of.
bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A server cannot make the game keep more of its headers than this.
constexpr std::size_t kMaxReplyHeaderBytes = 64 * 1024;

} // namespace

// Stored names are already lower case, so only the wanted name is converted. When a header was
// repeated, the first one received is returned.
std::string HttpRequest::Header(std::string_view name) const {
    const std::string want = Lower(name);
    for (const auto& [n, v] : replyHeaders_)
        if (n == want) return v;
    return "";
}

// Can be called once per line or with a whole block: the bytes already stored are counted again at
// the start, so the size cap holds across calls.
void HttpRequest::AddReplyHeaderLines(std::string_view text) {
    std::size_t kept = 0;
    for (const auto& [n, v] : replyHeaders_)
        kept += n.size() + v.size();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.rfind("HTTP/", 0) == 0) { // a new reply (after a 100 Continue): its headers only
            replyHeaders_.clear();
            kept = 0;
            continue;
        }
        const std::size_t colon = line.find(':');
        // Skips the blank line that ends the headers, and names such as "Name " with a space
        // before the colon.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) continue;
        const std::string_view value = Trim(line.substr(colon + 1));
        // colon is also the length of the name. A header that would pass the cap is dropped whole,
        // while a later, smaller one may still fit.
        if (kept + colon + value.size() > kMaxReplyHeaderBytes) continue;
        kept += colon + value.size();
        replyHeaders_.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    }
}

// Checks method, address, then headers, and reports the first fault. The scheme comparison is
// case-sensitive.
std::string CallFault(const HttpCall& call) {
    if (!IsToken(call.method)) return "not an HTTP method: " + call.method;
    if (call.url.rfind("http://", 0) != 0 && call.url.rfind("https://", 0) != 0)
        return "not an http or https address: " + call.url;
    for (const auto& [name, value] : call.headers) {
        if (!IsToken(name)) return "not an HTTP header name: " + name;
        // A line break would end this header early and turn the rest of the value into another
        // line of the request.
        if (value.find_first_of("\r\n") != std::string::npos)
            return "a line break in the value of header " + name;
    }
    return "";
}

// A 404 sets the error text but not transportError_; IsError() sees it through status_, and the
// body stays readable.
void HttpRequest::EndWithStatus(long status) {
    status_ = status;
    if (status_ >= 400) error_ = "HTTP/1.1 " + std::to_string(status_) + " from " + url_;
    done_ = true;
}

void HttpRequest::EndWithTransportError(std::string error) {
    transportError_ = true;
    error_ = std::move(error);
    done_ = true;
}

std::string EncodeForm(const HttpForm& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each field adds at least '=', so out is non-empty after the first one even if its name
        // and value are empty: two such fields give "=&=".
        if (!out.empty()) out += '&';
        out += Escape(name);
        out += '=';
        out += Escape(value);
    }
    return out;
}

} // namespace sw
