#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace sw {

// An open file sent as a response body straight from the kernel's page cache
// (sendfile), so a large file costs no memory per reader.
struct FileBody {
    int fd = -1;
    off_t size = 0;
    FileBody(int fd, off_t size) : fd(fd), size(size) {}
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;
};

// A response as the handler decides it; the connection adds the framing.
struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string extraHeaders;             // complete "Name: value\r\n" lines, e.g. Allow
    bool headOnly = false;                // HEAD: announce the body's length, send no body
    std::shared_ptr<const FileBody> file; // the body instead of `body`, when set

    static HttpResponse Json(int status, std::string body);
    // {"error":"<message>"} with the message JSON-escaped.
    static HttpResponse Error(int status, std::string_view message);

    // Appends status line, headers and body to `out`.
    void AppendTo(std::string& out, bool keepAlive) const;
};

} // namespace sw
