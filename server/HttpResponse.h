#pragma once

#include <string>
#include <string_view>

// A response as the handler decides it; the connection adds the framing.
struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string extraHeaders; // complete "Name: value\r\n" lines, e.g. Allow
    bool headOnly = false;    // HEAD: announce the body's length, send no body

    static HttpResponse Json(int status, std::string body);
    // {"error":"<message>"} with the message JSON-escaped.
    static HttpResponse Error(int status, std::string_view message);

    // Appends status line, headers and body to `out`.
    void AppendTo(std::string& out, bool keepAlive) const;
};
