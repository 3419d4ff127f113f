#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sw {

class EventLoop;

// What the loop knows of a request besides its bytes.
struct RequestInfo {
    std::string_view peer;                         // the connection's numeric address
    std::chrono::steady_clock::time_point started; // the request's first byte
    std::chrono::steady_clock::time_point now;     // this turn of the loop
};

// A request kept to be answered later (say once a write is durable). Answer()
// may be called from any thread, exactly once; a connection gone meanwhile
// drops the answer.
class DeferredAnswer {
  public:
    DeferredAnswer(EventLoop& loop, std::uint64_t connection) : loop(&loop), connection(connection) {}
    void Answer(HttpResponse response) const;

  private:
    EventLoop* loop;
    std::uint64_t connection;
};

// The application behind an event loop: the loop owns the sockets, the
// timers and the HTTP framing, and hands each complete request here. One
// service per loop, called on that loop's thread only.
class HttpService {
  public:
    virtual ~HttpService() = default;

    // The answer now, or none when the service has kept `later` and will
    // answer through it; until then the connection reads nothing more.
    virtual std::optional<HttpResponse> Handle(const HttpRequest& request, const RequestInfo& info,
                                               const DeferredAnswer& later) = 0;

    // A request the loop refused itself (bytes that are not HTTP, a request
    // not complete in time); the loop sends `status` and closes.
    virtual void Refused(int /*status*/, const RequestInfo& /*info*/, std::string_view /*why*/) {}

    virtual void ConnectionOpened() {}
    virtual void ConnectionClosed() {}
    // A connection turned away or evicted at the connection limit.
    virtual void ConnectionRefused() {}
};

} // namespace sw
