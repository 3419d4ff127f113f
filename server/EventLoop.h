#pragma once

#include "AddressCounts.h"
#include "HttpRequestParser.h"
#include "HttpResponse.h"
#include "HttpService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace sw {

// One thread's share of an HTTP/1.1 server: an epoll loop over its own
// listening socket (SO_REUSEPORT spreads connections over the loops) and the
// connections it accepted, with their timers and framing; what a request
// gets is the HttpService's business. Non-blocking throughout, so a slow or
// silent client costs a buffer, not a thread. Requests on one connection are
// answered in order; while an answer is deferred, that connection reads
// nothing more.
class EventLoop {
  public:
    struct Settings {
        HttpRequestParser::Limits limits;
        std::chrono::milliseconds readTimeout{10000};  // connect or first byte of a request to its last
        std::chrono::milliseconds writeTimeout{10000}; // a response that makes no progress this long is cut
        std::chrono::milliseconds idleTimeout{60000};  // keep-alive with no request
        std::chrono::milliseconds lingerTimeout{2000}; // after an error reply, to let the client read it
        std::chrono::milliseconds drainTimeout{5000};  // at shutdown, for deferred answers still due
        // In a drain, a kept connection idle this long is closed: a proxy whose
        // own keep-alive timeout is shorter has closed it first, so no
        // request of its can be under way on it.
        std::chrono::milliseconds drainIdle{2000};
        std::size_t maxConnections = 10000; // over all loops
        // Per client (IPv4 address or IPv6 /64) over all loops, when set;
        // the trusted proxy's address is not held to it.
        AddressCounts* perClient = nullptr;
        std::string unlimitedAddress;
    };

    // Takes ownership of listenFd; `service` must outlive the loop. `open`
    // counts the connections of all loops, for the limit. `failed` is called
    // on the loop's thread when it stops because of a failure of its own.
    EventLoop(int listenFd, const Settings& settings, HttpService& service, std::atomic<std::size_t>& open,
              std::function<void()> failed = {});
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs on the calling thread until BeginShutdown() and then every
    // deferred answer has been sent (or drainTimeout has passed).
    void Run();

    // Thread-safe. With a grace, a drain: for the grace the loop still
    // accepts, every request received is answered, each answer says
    // "Connection: close" (unless another request is already waiting behind
    // it), and kept connections are closed once idle past drainIdle; the loop
    // ends once the grace is over and its connections are gone. With none
    // (or called again with none), it stops accepting and reading at once
    // and answers only what is in flight.
    void BeginShutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

    // Thread-safe: the answer to a deferred request (see DeferredAnswer).
    void Complete(std::uint64_t connectionId, HttpResponse response);

    // Whether the loop stopped because of a failure of its own (not a shutdown).
    bool Failed() const { return failed; }

  private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        std::string peer;
        std::string clientKey; // counted in perClient; empty: not counted
        std::string in;        // received, not yet parsed
        std::string out;       // to send, from outSent on
        std::size_t outSent = 0;
        std::shared_ptr<const FileBody> file; // a body to stream after `out`
        off_t fileSent = 0;
        std::uint32_t interest = 0; // current epoll mask
        bool registered = false;
        bool awaitingAnswer = false; // a deferred answer is due
        bool pendingKeepAlive = true;
        bool closeAfterWrite = false;
        bool peerClosed = false;
        bool broken = false;
        bool lingering = false;
        bool sentContinue = false;
        bool fresh = true; // no byte received yet
        // Requests already in `in` that the output cap (or a file body)
        // held back: no new input may ever come to wake the connection for
        // them, so it waits for room to write instead.
        bool heldBack = false;
        std::size_t discarded = 0; // bytes dropped while lingering
        Clock::time_point requestStarted;
        Clock::time_point lastActivity;
        Clock::time_point writeProgress; // last time output moved
        Clock::time_point lingerStarted;
    };

    struct Completion {
        std::uint64_t connectionId;
        HttpResponse response;
    };

    void AcceptAll();
    void HandleWake();
    void TakeCompletions(); // the writer's answers, each to its connection
    void HandleEvent(Connection& conn, std::uint32_t events);
    void ReadInput(Connection& conn);
    void ProcessInput(Connection& conn);
    void Queue(Connection& conn, const HttpResponse& response, bool keepAlive);
    void Flush(Connection& conn);
    void StartLinger(Connection& conn);
    // Closes or re-arms the connection as its state requires; it may be gone after.
    void Settle(Connection& conn);
    void Close(Connection& conn);
    void Sweep();
    void StartDrain(std::chrono::milliseconds grace);
    void StopListening();
    void StartStop();
    bool KeepOpen(const Connection& conn, bool requestKeepAlive, std::string_view rest) const;
    void Refuse(int fd);
    bool EvictOldestSilent();
    bool EvictIdleOrSlow();
    bool OutputPending(const Connection& conn) const {
        return conn.outSent < conn.out.size() || conn.file != nullptr;
    }
    void RefuseRequest(Connection& conn, int status, std::string_view why);

    Settings settings;
    int listenFd;
    bool listening = false;
    int epollFd = -1;
    int wakeFd = -1;
    HttpService& service;
    std::atomic<std::size_t>& open;
    std::function<void()> onFailure;
    int spareFd = -1; // given up when out of descriptors, to accept and refuse
    bool failed = false;

    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    // Connections in the order accepted, for finding the oldest one that has
    // not sent a byte yet; entries of connections since used or closed are
    // dropped from the front as they are met.
    std::deque<std::uint64_t> acceptOrder;
    std::uint64_t nextId = 2; // 0 and 1 tag the listener and the wake-up descriptor
    Clock::time_point now;
    Clock::time_point lastSweep;
    bool draining = false; // a drain with a grace: serving, winding down
    bool stopping = false; // answering only what is in flight
    Clock::time_point graceEnd;
    Clock::time_point drainDeadline;

    static constexpr std::int64_t kNoShutdown = -1;
    std::atomic<std::int64_t> shutdownGraceMs{kNoShutdown};
    std::mutex completionMutex;
    std::vector<Completion> completions;
    std::atomic<bool> completionsWaiting{false}; // set with the first of `completions`
    // In epoll_wait, or about to be: only then does an answer need a wake.
    // A busy loop takes answers between events without one.
    std::atomic<bool> waiting{false};
};

} // namespace sw
