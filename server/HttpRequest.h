#pragma once

#include <string_view>

namespace sw {

// One parsed HTTP/1.x request. The views point into the connection's input
// buffer and are valid only until that buffer changes.
struct HttpRequest {
    std::string_view method;         // "GET", "POST", ...
    std::string_view target;         // origin form: path and optional "?query"
    std::string_view contentType;    // empty when the header is absent
    std::string_view acceptEncoding; // empty when absent
    std::string_view ifNoneMatch;    // empty when absent
    std::string_view ifMatch;        // empty when absent
    std::string_view syncCode;       // X-Sync-Code: a secret, never logged
    std::string_view realIp;         // X-Real-IP, believed only from a trusted proxy
    std::string_view authorization;  // empty when absent
    std::string_view body;
    bool keepAlive = true; // whether the connection may carry another request
};

} // namespace sw
