/*
 * Turns a numeric address and port into a listening TCP socket, and reads the port back from a
 * bound one. Opening runs in a fixed order: parse, optional probe, then socket, options, bind and
 * listen. A failed step fills `error`, closes what it opened and returns -1, so the caller gets a
 * descriptor to own only on success.
 */
#include "ListenSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sw {

// When several loops share a port, only the first call may pass `refuseServed`: on a later one the
// probe would meet the first loop's own listener. `port` must lie in 0..65535, as the cast keeps
// 16 bits (65616 would become 80).
int ListenSocket::Open(const std::string& address, int port, bool refuseServed, std::string& error) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof *v6;
    } else {
        error = "--bind needs a numeric IPv4 or IPv6 address, got " + address;
        return -1;
    }

    if (refuseServed && port != 0) {
        // A socket without SO_REUSEPORT cannot bind beside any listener on
        // the port, sharing or not: the test for "already served".
        const int probe = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (probe >= 0) setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Only EADDRINUSE means served; other failures are left for the real socket below to
        // report. errno is read here because the close that follows may change it.
        const bool taken =
            probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&addr), len) != 0 && errno == EADDRINUSE;
        // The probe has no SO_REUSEPORT, so while it held the port the real bind would fail.
        if (probe >= 0) ::close(probe);
        if (taken) {
            error = "cannot listen on " + address + ":" + std::to_string(port) +
                    ": the port is already served (another scratchword-stats?); pass --handover to share "
                    "it during a rollout";
            return -1;
        }
    }

    const int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        error = "cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // The kernel caps this at net.core.somaxconn; a deep queue rides out a
    // burst of new connections instead of dropping SYNs.
    if (listen(fd, 4096) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the port in host byte order, or -1 if the socket cannot be asked.
int ListenSocket::BoundPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(addr).sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6&>(addr).sin6_port);
}

} // namespace sw
