// The HTTP client's reading of a reply: whatever bytes a server sends back on the socket, the
// transfer ends (no hang, no crash), its body stays within the client's cap, and its outcome is one
// of the three the callers read: a transport error with a one-line reason and no status, an HTTP
// error with its status, or a success.

#include "FuzzCheck.h"
#include "platform/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A listening socket on a loopback port the system picks, for the whole run.
int Listener(int& port) {
    static int fd = -1, boundPort = 0;
    if (fd < 0) {
        // The transfer must reach this server, not a proxy from the environment.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        FUZZ_CHECK(fd >= 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        FUZZ_CHECK(::listen(fd, 8) == 0);
        socklen_t len = sizeof addr;
        FUZZ_CHECK(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0);
        boundPort = ntohs(addr.sin_port);
    }
    port = boundPort;
    return fd;
}

// Answers one connection with the reply as it stands, then waits for the client to hang up.
void ServeOnce(int listener, const std::string& reply) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) return;
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(c, SHUT_WR);
    char buf[4096];
    pollfd q{c, POLLIN, 0};
    while (::poll(&q, 1, 5000) > 0 && ::recv(c, buf, sizeof buf, 0) > 0) {
    }
    ::close(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the cap, so replies both under and over it are tried.
    const size_t cap = size > 0 ? 16 + data[0] * 8 : 16;
    const std::string reply(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                            size > 0 ? size - 1 : 0);
    int port = 0;
    const int listener = Listener(port);
    std::thread server(ServeOnce, listener, reply);
    {
        sw::HttpClient client;
        client.SetLimits({cap, 5});
        sw::HttpRequestPtr r =
            client.PostForm("http://127.0.0.1:" + std::to_string(port) + "/report", {{"level", "1"}});
        FUZZ_CHECK(client.Settle(10) == 0);
        FUZZ_CHECK(r->IsDone());
        FUZZ_CHECK(r->Body().size() <= cap);
        if (r->IsTransportError()) {
            FUZZ_CHECK(r->IsError());
            FUZZ_CHECK(!r->Error().empty());
            FUZZ_CHECK(r->Error().find('\n') == std::string::npos);
        } else {
            FUZZ_CHECK(r->IsError() == (r->Status() >= 400));
            if (r->IsError()) FUZZ_CHECK(!r->Error().empty());
        }
    }
    server.join();
    return 0;
}
