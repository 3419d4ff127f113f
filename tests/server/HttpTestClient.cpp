/*
 * Drives one blocking loopback socket and cuts the byte stream it receives into responses. The
 * constructor either connects or leaves fd at -1, which the sending and reading methods test
 * before touching the socket. Bytes that arrive beyond one response stay in pending for the next
 * Read, so pipelined replies come out one per call, in order.
 */
#include "HttpTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

HttpTestClient::HttpTestClient(int port, const char* source) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port in from stays zero, so the kernel picks a free one and only the source address is
    // fixed.
    if (source) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    // Without this, the second small piece of a split request could be held back until the first
    // is acknowledged.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

HttpTestClient::~HttpTestClient() {
    if (fd >= 0) ::close(fd);
}

bool HttpTestClient::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd >= 0;
}

HttpTestClient::Response HttpTestClient::Read(bool headOnly) {
    Response response;
    if (fd < 0) return response;
    auto fill = [&] {
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    std::size_t headEnd;
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos)
        if (!fill()) return response;
    response.headers = pending.substr(0, headEnd + 2);
    // Stays 0 without the header or when headOnly is set, since a reply to HEAD may announce a
    // length but carries no body.
    std::size_t length = 0;
    // Header names are matched as the server writes them.
    if (const std::size_t at = response.headers.find("Content-Length: ");
        at != std::string::npos && !headOnly)
        length = std::strtoul(response.headers.c_str() + at + 16, nullptr, 10);
    // If the body never completes, the caller gets the headers with status still 0, and pending
    // keeps the partial bytes.
    while (pending.size() < headEnd + 4 + length)
        if (!fill()) return response;
    // Skips the nine characters of "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200.
    response.status = std::atoi(response.headers.c_str() + 9);
    response.body = pending.substr(headEnd + 4, length);
    // With headEnd 40 and a 5-byte body, 49 bytes go and the next reply starts at offset 0.
    pending.erase(0, headEnd + 4 + length);
    return response;
}

std::string HttpTestClient::ReadSlowly(double seconds, int pauseMs) {
    std::string bytes = pending;
    pending.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (fd >= 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The short wait lets the loop check the deadline again while the server is silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return bytes;
}

// Reads and discards input until the stream ends. A reset counts as closed, while a receive
// timeout returns false.
bool HttpTestClient::PeerClosed() {
    if (fd < 0) return true;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

std::string HttpTestClient::FormRequest(const std::string& path, const std::string& body,
                                        const std::string& contentType) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

HttpTestClient::Response HttpTestClient::Post(const std::string& path, const std::string& body,
                                              const std::string& contentType) {
    if (!Send(FormRequest(path, body, contentType))) return {};
    return Read();
}

// The connection closes when client goes out of scope; a failed connect yields status 0.
HttpTestClient::Response HttpTestClient::PostOnce(int port, const std::string& path,
                                                  const std::string& body) {
    HttpTestClient client(port);
    return client.Post(path, body);
}
