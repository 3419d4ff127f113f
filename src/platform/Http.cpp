// What the desktop and the browser HTTP bodies share: form bodies as application/x-www-form-urlencoded
// and how a transfer's outcome reads.
#include "platform/Http.h"

namespace sw {

namespace {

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

} // namespace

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
        if (!out.empty()) out += '&';
        out += Escape(name);
        out += '=';
        out += Escape(value);
    }
    return out;
}

} // namespace sw
