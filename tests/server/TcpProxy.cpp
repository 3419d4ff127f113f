/*
 * Accepts loopback connections, opens one upstream connection for each and copies bytes both ways
 * on a single background thread. The constructor sets up the listener and starts the thread; the
 * destructor stops it. Other threads only change the atomic mode and stop flags, which the loop
 * reads at each turn, so a change takes effect on the next turn and not at once.
 */
#include "TcpProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

TcpProxy::TcpProxy(std::string upstreamHost, int upstreamPort)
    : host(std::move(upstreamHost)), upstreamPort(upstreamPort) {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listenFd, 64);
    // Binding to port 0 lets the system choose, so the real port must be read back before the
    // thread starts.
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy() {
    stop.store(true);
    // Joined before the listener is closed, because Run() still polls it.
    thread.join();
    ::close(listenFd);
}

void TcpProxy::Run() {
    struct Pair {
        int client;
        int upstream;
    };
    std::vector<Pair> pairs;
    const auto closeAll = [&] {
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.upstream);
        }
        pairs.clear();
    };
    while (!stop.load()) {
        const int now = mode.load();
        if (now == kDropping) closeAll();
        std::vector<pollfd> fds{{listenFd, POLLIN, 0}};
        // When paused, the pairs are left out of the poll: their bytes wait in the sockets, while
        // new connections are still accepted.
        if (now == kRelaying)
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.upstream, POLLIN, 0});
            }
        // The 20 ms limit lets an idle loop notice a new mode or a stop.
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(static_cast<uint16_t>(upstreamPort));
                inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
                if (now == kDropping ||
                    connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                    ::close(client);
                    ::close(upstream);
                } else {
                    pairs.push_back({client, upstream});
                }
            }
        }
        std::vector<bool> dead(pairs.size(), false);
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Entries 1 and 2 belong to pair 0, 3 and 4 to pair 1. A pair accepted this turn sits
            // at the end, so the numbers still fit.
            const Pair& p = pairs[(i - 1) / 2];
            const int from = fds[i].fd;
            const int to = from == p.client ? p.upstream : p.client;
            char buffer[65536];
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            bool ok = n > 0;
            for (ssize_t sent = 0; ok && sent < n;) {
                const ssize_t m = ::send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                ok = m > 0;
                sent += ok ? m : 0;
            }
            if (!ok) dead[(i - 1) / 2] = true;
        }
        // Runs backwards so that erasing a pair does not shift those still to be checked.
        for (std::size_t i = pairs.size(); i-- > 0;) {
            if (!dead[i]) continue;
            ::close(pairs[i].client);
            ::close(pairs[i].upstream);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    closeAll();
}
