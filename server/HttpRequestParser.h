#pragma once

#include "HttpRequest.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace sw {

// Parses one HTTP/1.0 or HTTP/1.1 request from the front of a byte buffer.
// Strict on purpose: only Content-Length framing, CRLF line ends, no folded
// headers, bounded head and body. Anything it cannot frame with certainty is
// Invalid, and the caller answers 400 and closes, since the rest of the stream
// can no longer be trusted. Stateless: call it again when more bytes arrive.
class HttpRequestParser {
  public:
    struct Limits {
        std::size_t maxHeadBytes = 8192; // request line and headers with their CRLFs
        std::size_t maxBodyBytes = 1024;
        // Requests whose target starts with this prefix (when set) may carry
        // bodies up to maxLargeBodyBytes, and get 413 past it.
        std::string_view largeBodyPrefix;
        std::size_t maxLargeBodyBytes = 0;
        std::size_t LargestBody() const {
            return largeBodyPrefix.empty() ? maxBodyBytes : std::max(maxBodyBytes, maxLargeBodyBytes);
        }
    };

    enum class Status { Incomplete, Complete, Invalid };

    struct Result {
        Status status = Status::Incomplete;
        std::size_t consumed = 0;    // bytes the request took, when Complete
        bool headComplete = false;   // Incomplete, but the head is in and valid
        bool expectContinue = false; // the client waits for "100 Continue"
        std::string_view error;      // fixed text, when Invalid
        int refusal = 400;           // the status to answer, when Invalid
    };

    static Result Parse(std::string_view data, const Limits& limits, HttpRequest& request);
};

} // namespace sw
