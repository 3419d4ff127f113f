#include "EventLoop.h"

#include "AddressKey.h"
#include "ServerLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sw {

namespace {

constexpr std::uint64_t kListenerTag = 0;
constexpr std::uint64_t kWakeTag = 1;
constexpr std::size_t kMaxDiscardBytes = 4 * 1024 * 1024;
// At the connection limit, a kept connection idle this long, or a request
// begun this long ago and still not complete, may be closed to make room:
// a player's request arrives in one go, and it reconnects when it needs to.
constexpr auto kEvictableAfter = std::chrono::seconds(1);
constexpr auto kSweepInterval = std::chrono::milliseconds(250);
// A client that pipelines requests but does not read the replies gets no
// more answers queued beyond this, and then no more of its input read.
constexpr std::size_t kMaxQueuedOutput = 64 * 1024;
// A file body goes out at most this much per turn, so one fast reader of a
// large file does not hold the loop from the other connections.
constexpr std::size_t kFileBytesPerTurn = 256 * 1024;
// What a connection past the limit gets before it is closed: an answer at
// once rather than a wait in the accept queue.
constexpr std::string_view kBusyReply = "HTTP/1.1 503 Service Unavailable\r\n"
                                        "Content-Type: application/json\r\n"
                                        "Content-Length: 43\r\n"
                                        "Retry-After: 1\r\n"
                                        "Connection: close\r\n\r\n"
                                        "{\"error\":\"too many connections, try again\"}";
static_assert(kBusyReply.size() - kBusyReply.find("\r\n\r\n") - 4 == 43);

std::string PeerName(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    return text;
}

} // namespace

void DeferredAnswer::Answer(HttpResponse response) const {
    loop->Complete(connection, std::move(response));
}

EventLoop::EventLoop(int listenFd, const Settings& settings, HttpService& service,
                     std::atomic<std::size_t>& open, std::function<void()> failed)
    : settings(settings), listenFd(listenFd), service(service), open(open), onFailure(std::move(failed)) {
    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeTag;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);
    ev.data.u64 = kListenerTag;
    listening = epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev) == 0;
    now = lastSweep = Clock::now();
}

EventLoop::~EventLoop() {
    for (auto& [id, conn] : connections) {
        if (!conn->clientKey.empty()) settings.perClient->Remove(conn->clientKey);
        ::close(conn->fd);
        open.fetch_sub(1);
        service.ConnectionClosed();
    }
    if (listenFd >= 0) ::close(listenFd);
    if (spareFd >= 0) ::close(spareFd);
    ::close(wakeFd);
    ::close(epollFd);
}

void EventLoop::BeginShutdown(std::chrono::milliseconds grace) {
    shutdownGraceMs.store(std::max<std::int64_t>(0, grace.count()));
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

void EventLoop::Complete(std::uint64_t connectionId, HttpResponse response) {
    bool first;
    {
        std::lock_guard lock(completionMutex);
        first = completions.empty();
        completions.push_back(Completion{connectionId, std::move(response)});
        completionsWaiting.store(true, std::memory_order_seq_cst);
    }
    // A wake only for a first answer to a loop that sleeps: a loop about to
    // sleep sets `waiting` before it looks for answers, so one of the two
    // always sees the other (both orders seq_cst). Answers added behind a
    // first one are taken with it.
    if (!first || !waiting.load(std::memory_order_seq_cst)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

void EventLoop::Run() {
    epoll_event events[256];
    while (true) {
        waiting.store(true, std::memory_order_seq_cst);
        const bool answersWaiting = completionsWaiting.load(std::memory_order_seq_cst);
        const int n =
            epoll_wait(epollFd, events, 256, answersWaiting ? 0 : static_cast<int>(kSweepInterval.count()));
        waiting.store(false, std::memory_order_relaxed);
        if (n < 0 && errno != EINTR) {
            ServerLog::Error(std::string("epoll_wait: ") + std::strerror(errno));
            failed = true;
            if (onFailure) onFailure();
            break;
        }
        now = Clock::now();
        for (int i = 0; i < n; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kListenerTag) {
                AcceptAll();
            } else if (tag == kWakeTag) {
                HandleWake();
            } else {
                const auto it = connections.find(tag);
                if (it != connections.end()) HandleEvent(*it->second, events[i].events);
            }
            // Answers from the writer go out between events, not a whole
            // round of ready connections later.
            if (completionsWaiting.load(std::memory_order_acquire)) TakeCompletions();
        }
        if (completionsWaiting.load(std::memory_order_acquire)) TakeCompletions(); // none came with a wake
        if (now - lastSweep >= kSweepInterval) Sweep();
        if (draining && !stopping && now >= graceEnd) {
            StopListening();
            if (connections.empty()) break;
        }
        if (stopping && connections.empty()) break;
        if ((draining || stopping) && now >= drainDeadline) break;
    }
}

void EventLoop::AcceptAll() {
    while (true) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd =
            accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && spareFd >= 0) {
                // Out of descriptors: give up the spare one to take the
                // connection off the queue and refuse it, rather than leave
                // it hanging there.
                ::close(spareFd);
                const int refused = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (refused >= 0) Refuse(refused);
                spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ServerLog::Rejected("refused a connection: out of file descriptors");
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Stop listening until the next sweep rather than spin on a
                // listener that stays readable.
                ServerLog::Rejected(std::string("accept: ") + std::strerror(errno));
                epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                listening = false;
            }
            return;
        }
        std::string peer = PeerName(addr);
        std::string clientKey;
        if (settings.perClient && peer != settings.unlimitedAddress) {
            // One client cannot take every place, however many it opens.
            clientKey = AddressKey(peer);
            if (!settings.perClient->TryAdd(clientKey)) {
                Refuse(fd);
                ServerLog::Rejected("refused a connection from " + peer + ": too many connections from it");
                continue;
            }
        }
        if (open.fetch_add(1) >= settings.maxConnections) {
            open.fetch_sub(1);
            // Full: a connection that has stayed silent longest gives way (a
            // player's request follows its connect at once, a flood's never
            // does), else the one idle longest, else the slowest request;
            // with none here, the newcomer is refused at once.
            if (!EvictOldestSilent() && !EvictIdleOrSlow()) {
                if (!clientKey.empty()) settings.perClient->Remove(clientKey);
                Refuse(fd);
                ServerLog::Rejected("refused a connection: too many connections");
                continue;
            }
            open.fetch_add(1);
        }
        service.ConnectionOpened();
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

        auto conn = std::make_unique<Connection>();
        conn->fd = fd;
        conn->id = nextId++;
        conn->peer = std::move(peer);
        conn->clientKey = std::move(clientKey);
        conn->lastActivity = now;
        conn->requestStarted = now;
        conn->interest = EPOLLIN | EPOLLRDHUP;
        epoll_event ev{};
        ev.events = conn->interest;
        ev.data.u64 = conn->id;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            if (!conn->clientKey.empty()) settings.perClient->Remove(conn->clientKey);
            ::close(fd);
            open.fetch_sub(1);
            service.ConnectionClosed();
            continue;
        }
        conn->registered = true;
        acceptOrder.push_back(conn->id);
        connections.emplace(conn->id, std::move(conn));
    }
}

void EventLoop::Refuse(int fd) {
    // A request already received would turn the close into a reset that can
    // destroy the reply before it is read: take it off the socket first.
    char sink[4096];
    [[maybe_unused]] const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    // Counted before the client can see the refusal, so whoever it tells
    // finds it in the metrics.
    service.ConnectionRefused();
    // One try: a socket just accepted has room for a few hundred bytes.
    [[maybe_unused]] const ssize_t n = ::send(fd, kBusyReply.data(), kBusyReply.size(), MSG_NOSIGNAL);
    ::close(fd);
}

bool EventLoop::EvictOldestSilent() {
    while (!acceptOrder.empty()) {
        const auto it = connections.find(acceptOrder.front());
        acceptOrder.pop_front();
        if (it == connections.end() || !it->second->fresh) continue;
        service.ConnectionRefused();
        Close(*it->second);
        return true;
    }
    return false;
}

void EventLoop::RefuseRequest(Connection& conn, int status, std::string_view why) {
    service.Refused(status, RequestInfo{conn.peer, conn.requestStarted, now}, why);
    Queue(conn, HttpResponse::Error(status, why), false);
}

bool EventLoop::EvictIdleOrSlow() {
    // A scan, but only at the limit; the silent ones above are the cheap
    // common case of a flood.
    Connection* idlest = nullptr;
    Connection* slowest = nullptr;
    for (auto& [id, connPtr] : connections) {
        Connection& c = *connPtr;
        if (c.awaitingAnswer || c.lingering || OutputPending(c)) continue;
        if (c.in.empty()) {
            if (now - c.lastActivity >= kEvictableAfter && (!idlest || c.lastActivity < idlest->lastActivity))
                idlest = &c;
        } else if (now - c.requestStarted >= kEvictableAfter &&
                   (!slowest || c.requestStarted < slowest->requestStarted)) {
            slowest = &c;
        }
    }
    Connection* victim = idlest ? idlest : slowest;
    if (!victim) return false;
    service.ConnectionRefused();
    Close(*victim);
    return true;
}

void EventLoop::HandleWake() {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);

    const std::int64_t grace = shutdownGraceMs.exchange(kNoShutdown);
    if (grace > 0 && !draining && !stopping)
        StartDrain(std::chrono::milliseconds(grace));
    else if (grace == 0 && !stopping)
        StartStop();

    TakeCompletions();
}

void EventLoop::TakeCompletions() {
    std::vector<Completion> done;
    {
        std::lock_guard lock(completionMutex);
        done.swap(completions);
        completionsWaiting.store(false, std::memory_order_relaxed);
    }
    for (const Completion& c : done) {
        const auto it = connections.find(c.connectionId);
        if (it == connections.end() || !it->second->awaitingAnswer) continue;
        Connection& conn = *it->second;
        conn.awaitingAnswer = false;
        Queue(conn, c.response, KeepOpen(conn, conn.pendingKeepAlive, conn.in));
        if (!conn.broken) {
            ProcessInput(conn); // requests pipelined behind the report
            Flush(conn);
        }
        Settle(conn);
    }
}

void EventLoop::HandleEvent(Connection& conn, std::uint32_t events) {
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ReadInput(conn);
    if (!conn.broken && !conn.lingering) ProcessInput(conn);
    if (!conn.broken && OutputPending(conn)) {
        Flush(conn);
        // Replies drained: requests held back by the output cap may go on.
        if (!conn.broken && !conn.lingering && !OutputPending(conn) && !conn.in.empty()) {
            ProcessInput(conn);
            Flush(conn);
        }
    }
    Settle(conn);
}

void EventLoop::ReadInput(Connection& conn) {
    // Room for one whole request plus a pipelined one; more waits until
    // the first is answered.
    const std::size_t cap = 2 * (settings.limits.maxHeadBytes + settings.limits.LargestBody());
    char buffer[16384];
    while (conn.lingering || conn.in.size() < cap) {
        const ssize_t n = ::recv(conn.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            conn.lastActivity = now;
            conn.fresh = false;
            if (conn.lingering) {
                conn.discarded += static_cast<std::size_t>(n);
                if (conn.discarded > kMaxDiscardBytes) {
                    conn.broken = true;
                    return;
                }
            } else {
                if (conn.in.empty()) conn.requestStarted = now;
                conn.in.append(buffer, static_cast<std::size_t>(n));
            }
            if (static_cast<std::size_t>(n) < sizeof buffer)
                return; // drained; level triggering reports anything later
            continue;
        }
        if (n == 0) {
            conn.peerClosed = true;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) conn.broken = true;
        return;
    }
}

void EventLoop::ProcessInput(Connection& conn) {
    conn.heldBack = false;
    while (!conn.awaitingAnswer && !conn.closeAfterWrite && !conn.broken && !stopping && !conn.in.empty() &&
           !conn.file && conn.out.size() - conn.outSent < kMaxQueuedOutput) {
        HttpRequest request;
        const auto parsed = HttpRequestParser::Parse(conn.in, settings.limits, request);
        if (parsed.status == HttpRequestParser::Status::Incomplete) {
            if (parsed.expectContinue && !conn.sentContinue) {
                conn.sentContinue = true;
                if (!OutputPending(conn)) {
                    conn.out.clear();
                    conn.outSent = 0;
                    conn.writeProgress = now;
                }
                conn.out += "HTTP/1.1 100 Continue\r\n\r\n";
            }
            return;
        }
        if (parsed.status == HttpRequestParser::Status::Invalid) {
            RefuseRequest(conn, parsed.refusal, parsed.error);
            return;
        }

        conn.sentContinue = false;
        const bool keepAlive = request.keepAlive;
        std::optional<HttpResponse> answer = service.Handle(
            request, RequestInfo{conn.peer, conn.requestStarted, now}, DeferredAnswer(*this, conn.id));
        if (answer) {
            Queue(conn, *answer,
                  KeepOpen(conn, keepAlive, std::string_view(conn.in).substr(parsed.consumed)));
        } else {
            conn.awaitingAnswer = true;
            conn.pendingKeepAlive = keepAlive;
        }
        conn.in.erase(0, parsed.consumed);
        if (!conn.in.empty())
            conn.requestStarted = now;
        else if (conn.in.capacity() > 16 * 1024)
            std::string().swap(conn.in); // idle connections keep no large buffers
    }
    conn.heldBack = !conn.in.empty() && !conn.awaitingAnswer && !conn.closeAfterWrite && !conn.broken &&
                    !stopping && (conn.file || conn.out.size() - conn.outSent >= kMaxQueuedOutput);
}

void EventLoop::Queue(Connection& conn, const HttpResponse& response, bool keepAlive) {
    if (!OutputPending(conn)) {
        conn.out.clear();
        conn.outSent = 0;
        conn.writeProgress = now;
    }
    const bool keep = keepAlive && !stopping;
    response.AppendTo(conn.out, keep);
    if (response.file && !response.headOnly && response.status == 200 && response.file->size > 0) {
        conn.file = response.file;
        conn.fileSent = 0;
    }
    if (!keep) conn.closeAfterWrite = true;
}

void EventLoop::Flush(Connection& conn) {
    while (conn.outSent < conn.out.size()) {
        const ssize_t n =
            ::send(conn.fd, conn.out.data() + conn.outSent, conn.out.size() - conn.outSent, MSG_NOSIGNAL);
        if (n > 0) {
            conn.outSent += static_cast<std::size_t>(n);
            conn.writeProgress = now;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        conn.broken = true;
        return;
    }
    if (conn.out.capacity() > kMaxQueuedOutput)
        std::string().swap(conn.out);
    else
        conn.out.clear();
    conn.outSent = 0;
    if (conn.file) {
        // Straight from the page cache to the socket: the file never sits
        // in this process's memory, however many read it slowly.
        std::size_t budget = kFileBytesPerTurn;
        while (conn.fileSent < conn.file->size && budget > 0) {
            off_t offset = conn.fileSent;
            const std::size_t want =
                std::min<std::size_t>(budget, static_cast<std::size_t>(conn.file->size - conn.fileSent));
            const ssize_t n = ::sendfile(conn.fd, conn.file->fd, &offset, want);
            if (n > 0) {
                conn.fileSent += n;
                budget -= static_cast<std::size_t>(n);
                conn.writeProgress = now;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // The file shrank under us (or the peer went): the announced
            // length can no longer be met, so the connection must end.
            conn.broken = true;
            return;
        }
        if (conn.fileSent < conn.file->size) return; // the rest on the next turn
        conn.file.reset();
    }
    if (conn.closeAfterWrite && !conn.lingering && !conn.awaitingAnswer) StartLinger(conn);
}

void EventLoop::StartLinger(Connection& conn) {
    // Closing with unread input would reset the connection and could destroy
    // the error reply before the client reads it; so send FIN, then read and
    // drop what the client still sends, for a short while.
    ::shutdown(conn.fd, SHUT_WR);
    conn.lingering = true;
    conn.lingerStarted = now;
    conn.in.clear();
}

void EventLoop::Settle(Connection& conn) {
    if (conn.awaitingAnswer) {
        // Nothing to read until the commit; a dead or half-closed peer would
        // only make a level-triggered epoll report it again and again.
        if ((conn.broken || conn.peerClosed) && conn.registered) {
            epoll_ctl(epollFd, EPOLL_CTL_DEL, conn.fd, nullptr);
            conn.registered = false;
        } else if (conn.registered && conn.interest != 0) {
            epoll_event ev{};
            ev.data.u64 = conn.id;
            epoll_ctl(epollFd, EPOLL_CTL_MOD, conn.fd, &ev);
            conn.interest = 0;
        }
        return;
    }
    if (conn.broken || (conn.lingering && (conn.peerClosed || stopping))) {
        Close(conn);
        return;
    }
    if (conn.peerClosed && !OutputPending(conn)) {
        Close(conn);
        return;
    }
    if (stopping && !OutputPending(conn)) {
        Close(conn);
        return;
    }

    const std::size_t cap = 2 * (settings.limits.maxHeadBytes + settings.limits.LargestBody());
    std::uint32_t interest = 0;
    const bool wantRead =
        !conn.peerClosed && (conn.lingering || (!conn.closeAfterWrite && conn.in.size() < cap));
    if (wantRead) interest |= EPOLLIN | EPOLLRDHUP;
    if (OutputPending(conn) || (conn.heldBack && !conn.lingering && !conn.closeAfterWrite))
        interest |= EPOLLOUT;
    if (!conn.registered) {
        epoll_event ev{};
        ev.events = interest;
        ev.data.u64 = conn.id;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, conn.fd, &ev) != 0) {
            Close(conn);
            return;
        }
        conn.registered = true;
        conn.interest = interest;
    } else if (interest != conn.interest) {
        epoll_event ev{};
        ev.events = interest;
        ev.data.u64 = conn.id;
        epoll_ctl(epollFd, EPOLL_CTL_MOD, conn.fd, &ev);
        conn.interest = interest;
    }
}

void EventLoop::Close(Connection& conn) {
    if (conn.registered) epoll_ctl(epollFd, EPOLL_CTL_DEL, conn.fd, nullptr);
    if (!conn.clientKey.empty()) settings.perClient->Remove(conn.clientKey);
    ::close(conn.fd);
    open.fetch_sub(1);
    service.ConnectionClosed();
    connections.erase(conn.id); // destroys conn
}

void EventLoop::Sweep() {
    lastSweep = now;
    // Keeps the accept order short: its front is always a silent connection
    // younger than the read timeout, or nothing.
    while (!acceptOrder.empty()) {
        const auto it = connections.find(acceptOrder.front());
        if (it != connections.end() && it->second->fresh) break;
        acceptOrder.pop_front();
    }
    if (!listening && listenFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = kListenerTag;
        listening = epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev) == 0;
    }

    std::vector<Connection*> expired;
    std::vector<Connection*> slow;
    for (auto& [id, connPtr] : connections) {
        Connection& conn = *connPtr;
        if (conn.awaitingAnswer) continue;
        if (conn.lingering) {
            if (now - conn.lingerStarted > settings.lingerTimeout) expired.push_back(&conn);
        } else if (OutputPending(conn)) {
            if (now - conn.writeProgress > settings.writeTimeout) expired.push_back(&conn);
        } else if (conn.fresh) {
            // Connected and never sent a byte: held no longer than a
            // request may take, not the keep-alive time.
            const auto bound =
                draining ? std::min(settings.readTimeout, settings.drainIdle) : settings.readTimeout;
            if (now - conn.requestStarted > bound) expired.push_back(&conn);
        } else if (!conn.in.empty()) {
            if (now - conn.requestStarted > settings.readTimeout) slow.push_back(&conn);
        } else if (now - conn.lastActivity > (draining ? settings.drainIdle : settings.idleTimeout)) {
            expired.push_back(&conn);
        }
    }
    for (Connection* conn : expired)
        Close(*conn);
    for (Connection* conn : slow) {
        RefuseRequest(*conn, 408, "request not complete in time");
        Flush(*conn);
        Settle(*conn);
    }
}

bool EventLoop::KeepOpen(const Connection& conn, bool requestKeepAlive, std::string_view rest) const {
    if (!requestKeepAlive || stopping) return false;
    if (!draining) return true;
    // Draining: the connection ends after this answer, unless the client
    // has already sent another request behind it, which is answered too.
    HttpRequest next;
    return !conn.closeAfterWrite && HttpRequestParser::Parse(rest, settings.limits, next).status ==
                                        HttpRequestParser::Status::Complete;
}

void EventLoop::StopListening() {
    if (listenFd < 0) return;
    // Whatever the kernel has queued is taken first, so as few clients as
    // may be meet a closed door.
    if (!stopping) AcceptAll();
    if (listening) epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
    listening = false;
    ::close(listenFd);
    listenFd = -1;
}

void EventLoop::StartDrain(std::chrono::milliseconds grace) {
    draining = true;
    graceEnd = now + grace;
    drainDeadline = graceEnd + std::max(settings.drainTimeout, settings.drainIdle);
    // Kept connections already idle past the bound go now; the others when
    // they reach it (Sweep), or after their next answer.
    lastSweep = now - kSweepInterval;
}

void EventLoop::StartStop() {
    stopping = true;
    drainDeadline = now + settings.drainTimeout;
    StopListening();

    std::vector<Connection*> all;
    for (auto& [id, conn] : connections)
        all.push_back(conn.get());
    for (Connection* conn : all)
        Settle(*conn);
}

} // namespace sw
