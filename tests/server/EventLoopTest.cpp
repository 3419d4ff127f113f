// The event loop on its own, with a trivial service, where a test must
// control what the kernel holds before the loop runs.
#include "EventLoop.h"
#include "ListenSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers each request with its own target, padded, so the replies far
// outweigh the requests and their order can be checked.
class EchoService : public sw::HttpService {
  public:
    std::optional<sw::HttpResponse> Handle(const sw::HttpRequest& request, const sw::RequestInfo&,
                                           const sw::DeferredAnswer&) override {
        return sw::HttpResponse::Json(200, std::string(request.target) + std::string(400, ' '));
    }
};

struct Buffers {
    const char* name;
    int serverSend; // SO_SNDBUF of the server's connection (inherited from the listener)
    int clientReceive;
};

// Keeps every request and answers it from a thread of its own after a
// random fraction of the loop's turn, so answers land at every point of it:
// while it handles an event, between events, just before it sleeps. The
// answerer spins rather than sleeps, as a wake-up alone would outlast the
// turn.
class LateService : public sw::HttpService {
  public:
    LateService() : answerer([this] { Answer(); }) {}
    ~LateService() override {
        stopping = true;
        answerer.join();
    }
    std::optional<sw::HttpResponse> Handle(const sw::HttpRequest&, const sw::RequestInfo&,
                                           const sw::DeferredAnswer& later) override {
        {
            std::lock_guard lock(mutex);
            pending.push_back(later);
        }
        waiting = true;
        return std::nullopt;
    }

  private:
    void Answer() {
        std::minstd_rand random(7);
        while (!stopping) {
            if (!waiting.exchange(false)) continue;
            const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(random() % 4000);
            while (std::chrono::steady_clock::now() < until) {
            }
            std::lock_guard lock(mutex);
            for (const sw::DeferredAnswer& later : pending)
                later.Answer(sw::HttpResponse::Json(200, "{}"));
            pending.clear();
        }
    }

    std::mutex mutex;
    std::vector<sw::DeferredAnswer> pending;
    std::atomic<bool> waiting{false};
    std::atomic<bool> stopping{false};
    std::thread answerer;
};

// The bodies of the responses in `stream`, in order; stops at the first incomplete one.
std::vector<std::string> Bodies(const std::string& stream) {
    std::vector<std::string> bodies;
    std::size_t at = 0;
    while (true) {
        const std::size_t headEnd = stream.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) break;
        const std::size_t length = stream.find("Content-Length: ", at);
        if (length == std::string::npos || length > headEnd) break;
        const std::size_t size = std::strtoul(stream.c_str() + length + 16, nullptr, 10);
        if (stream.size() < headEnd + 4 + size) break;
        bodies.push_back(stream.substr(headEnd + 4, size));
        at = headEnd + 4 + size;
    }
    return bodies;
}

} // namespace

TEST(EventLoop, APipelineAlreadyBufferedIsAnsweredWholeWhateverTheSocketBuffers) {
    // The whole pipeline is in the kernel before the loop first looks, so no
    // later input wakes it: once the replies it held back (past its output
    // cap) have gone, it must come back for the requests still buffered
    // on its own. Large buffers let each batch go at once; small ones make
    // every send block and the client read late.
    constexpr int kRequests = 1500;
    const Buffers cases[] = {{"large", 4 << 20, 4 << 20}, {"small", 4096, 4096}};
    for (const Buffers& buffers : cases) {
        SCOPED_TRACE(buffers.name);
        std::string error;
        const int listenFd = sw::ListenSocket::Open("127.0.0.1", 0, true, error);
        ASSERT_GE(listenFd, 0) << error;
        const int port = sw::ListenSocket::BoundPort(listenFd);
        const int receive = 4 << 20;
        setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive);
        setsockopt(listenFd, SOL_SOCKET, SO_SNDBUF, &buffers.serverSend, sizeof buffers.serverSend);

        sw::EventLoop::Settings settings;
        // As the statistics server's own: room to read a large upload, so
        // the whole pipeline is read in one go.
        settings.limits.largeBodyPrefix = "/large";
        settings.limits.maxLargeBodyBytes = 16 << 20;
        EchoService service;
        std::atomic<std::size_t> open{0};
        sw::EventLoop loop(listenFd, settings, service, open);

        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffers.clientReceive, sizeof buffers.clientReceive);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

        std::string all;
        for (int i = 0; i < kRequests; ++i)
            all += "GET /" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(send(fd, all.data(), all.size(), 0), static_cast<ssize_t>(all.size()));
        // Every byte taken by the server's socket (acknowledged) before the loop runs.
        int unsent = 1;
        for (int tries = 0; tries < 5000 && unsent > 0; ++tries) {
            ioctl(fd, TIOCOUTQ, &unsent);
            if (unsent > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(unsent, 0);

        std::thread runner([&] { loop.Run(); });
        std::string received;
        std::vector<std::string> bodies;
        pollfd p{fd, POLLIN, 0};
        char buffer[65536];
        // Each wait is bounded: a loop that forgets the rest never sends it.
        while (static_cast<int>(bodies.size()) < kRequests && poll(&p, 1, 3000) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
            bodies = Bodies(received);
        }
        ::close(fd);
        loop.BeginShutdown();
        runner.join();

        ASSERT_EQ(bodies.size(), static_cast<std::size_t>(kRequests));
        for (int i = 0; i < kRequests; ++i)
            ASSERT_EQ(bodies[i].substr(0, bodies[i].find(' ')), "/" + std::to_string(i)) << "reply " << i;
    }
}

TEST(EventLoop, AnAnswerFromAnotherThreadIsSentAtOnceWhereverItFindsTheLoop) {
    // An answer that finds the loop on its way to sleep must still wake it;
    // a lost wake leaves the reply until the loop's next timer, a quarter
    // of a second later. One connection, so no other event hides it.
    std::string error;
    const int listenFd = sw::ListenSocket::Open("127.0.0.1", 0, true, error);
    ASSERT_GE(listenFd, 0) << error;
    const int port = sw::ListenSocket::BoundPort(listenFd);
    sw::EventLoop::Settings settings;
    LateService service;
    std::atomic<std::size_t> open{0};
    sw::EventLoop loop(listenFd, settings, service, open);
    std::thread runner([&] { loop.Run(); });

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    int answered = 0, late = 0;
    char buffer[4096];
    for (int i = 0; i < 3000; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        std::string received;
        pollfd p{fd, POLLIN, 0};
        while (Bodies(received).empty() && poll(&p, 1, 3000) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (Bodies(received).size() != 1) break;
        ++answered;
        // A lost wake costs the whole timer; a busy machine's hiccup rarely
        // does, and not twice.
        if (std::chrono::steady_clock::now() - sent >= std::chrono::milliseconds(200)) ++late;
    }
    ::close(fd);
    loop.BeginShutdown();
    runner.join();
    EXPECT_EQ(answered, 3000);
    EXPECT_LE(late, 1);
}
