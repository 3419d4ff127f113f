/*
 * One background thread does all the socket work: it polls the listener, a wake pipe and the open
 * connections, collects bytes per connection until a request is complete, records it, asks the
 * script for a reply and writes that or holds the connection. The test's thread changes the script
 * or releases held requests under a mutex, and a byte in the pipe ends the poll early. Counters
 * are atomic so they can be read without the lock. The destructor stops and joins the thread
 * before it closes any descriptor.
 */
#pragma once
// A tiny HTTP/1.1 server on a loopback port for client tests: it records every request and answers
// each as the test scripts it (status and body, or no answer at all). Header-only so that the
// platform and services tests share it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sw::test {

class ScriptedHttpServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        // A repeated header keeps its last value here, while headerOrder lists the name each time.
        std::map<std::string, std::string> headers; // names in lower case
        std::vector<std::string> headerOrder;       // names in lower case, as sent
        std::string body;
    };
    // An aggregate, so a test can write {200, "body", true} and leave out what it doesn't need.
    struct Reply {
        int status = 200;
        std::string body;
        bool hang = false; // read the request, then never answer (the connection stays open)
        std::vector<std::pair<std::string, std::string>> headers{}; // sent after the content type
    };
    using Script = std::function<Reply(const Request&)>;

    // The socket is already listening when the constructor returns, so a client may connect at
    // once, even before the thread first polls.
    explicit ScriptedHttpServer(Script script = nullptr) : script_(std::move(script)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname then reads back; parallel
        // tests don't collide.
        a.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 64);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::pipe2(wake_, O_CLOEXEC);
        // Started last, because Run uses the listener and the pipe from its first round.
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedHttpServer() {
        // Set before the byte is written, so the woken loop sees it and ends without waiting out
        // its poll.
        stop_ = true;
        char c = 1;
        (void)!::write(wake_[1], &c, 1);
        thread_.join();
        for (auto& c2 : conns_)
            ::close(c2.fd);
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void SetScript(Script s) {
        std::lock_guard lock(mutex_);
        script_ = std::move(s);
    }
    // Returns a copy, which stays valid while the thread goes on recording.
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Answers every request held so far by a hanging reply.
    void AnswerHung(Reply reply) {
        {
            // The reply and the flag are in place before the byte goes out, so the woken thread
            // finds both. The byte's value is never looked at.
            std::lock_guard lock(mutex_);
            hungAnswer_ = std::move(reply);
            answerHung_ = true;
        }
        char c = 2;
        (void)!::write(wake_[1], &c, 1);
    }
    // Connections accepted, and those the client has closed since.
    int Accepted() const { return accepted_; }
    int ClosedByClient() const { return closedByClient_; }
    // Waits (wall clock) until cond holds or seconds pass; for the server's own bookkeeping only.
    bool WaitFor(const std::function<bool()>& cond, double seconds = 5) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

  private:
    struct Conn {
        int fd;
        std::string in;
        bool hung = false;
    };

    void Run() {
        while (!stop_) {
            // Entry 0 is the listener, entry 1 the pipe, and entry i from 2 on belongs to conns_[i
            // - 2]. The loop below relies on that match.
            std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (auto& c : conns_)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
            if (fds[1].revents & POLLIN) {
                char drain[16];
                (void)!::read(wake_[0], drain, sizeof drain);
                std::lock_guard lock(mutex_);
                if (answerHung_) {
                    for (auto& c : conns_)
                        if (c.hung) {
                            c.hung = false;
                            Write(c.fd, hungAnswer_);
                        }
                    answerHung_ = false;
                }
            }
            if (fds[0].revents & POLLIN) {
                int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // The new connection has no entry in fds yet; it is first polled in the next
                    // round.
                    conns_.push_back({fd, {}});
                    ++accepted_;
                }
            }
            // Closing waits until the loop is over: erasing from conns_ inside it would shift the
            // later connections against their entries in fds.
            std::vector<int> closed;
            for (std::size_t i = 2; i < fds.size(); ++i) {
                // Hang-ups and errors go through read as well, whose result of 0 or less marks the
                // connection as closed.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Conn& c = conns_[i - 2];
                char buf[4096];
                ssize_t n = ::read(c.fd, buf, sizeof buf);
                if (n <= 0) {
                    closed.push_back(c.fd);
                    continue;
                }
                // Held connections are still read, so that a client closing one is noticed and
                // counted; bytes that arrive meanwhile are dropped.
                if (c.hung) continue;
                c.in.append(buf, static_cast<std::size_t>(n));
                if (!Serve(c)) closed.push_back(c.fd);
            }
            for (int fd : closed) {
                ::close(fd);
                conns_.erase(
                    std::remove_if(conns_.begin(), conns_.end(), [fd](const Conn& c) { return c.fd == fd; }),
                    conns_.end());
                ++closedByClient_;
            }
        }
    }

    // Answers every complete request in the buffer; false when the connection is to be closed.
    bool Serve(Conn& c) {
        // Loops because one read may bring several requests.
        for (;;) {
            std::size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) return true;
            Request r;
            std::string head = c.in.substr(0, end);
            std::size_t lineEnd = head.find("\r\n");
            std::string first = head.substr(0, lineEnd);
            // The path lies between the first and the last space: in "POST /a HTTP/1.1" these are
            // at 4 and 7, so two characters are taken from 5.
            std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
            r.method = first.substr(0, s1);
            r.path = first.substr(s1 + 1, s2 - s1 - 1);
            std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (pos < head.size()) {
                std::size_t e = head.find("\r\n", pos);
                // The last header has no line end of its own, as head stops before the blank line.
                if (e == std::string::npos) e = head.size();
                std::string line = head.substr(pos, e - pos);
                std::size_t colon = line.find(':');
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char ch) { return std::tolower(ch); });
                std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
                // For an empty value the search gives npos, and the erase simply clears nothing.
                value.erase(0, value.find_first_not_of(' '));
                r.headers[name] = value;
                r.headerOrder.push_back(name);
                pos = e + 2;
            }
            std::size_t length =
                r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
            // The 4 is the blank line's "\r\n\r\n". With the body incomplete, the buffer is left
            // as it is and parsed again from the start when more arrives.
            if (c.in.size() < end + 4 + length) return true;
            r.body = c.in.substr(end + 4, length);
            c.in.erase(0, end + 4 + length);
            Reply reply;
            {
                // The script runs with the mutex held, so it must not call Requests, SetScript or
                // AnswerHung on this server: it would deadlock. Recording comes before the reply,
                // so a client that has its answer finds its request listed.
                std::lock_guard lock(mutex_);
                requests_.push_back(r);
                if (script_) reply = script_(r);
            }
            if (reply.hang) {
                c.hung = true;
                return true;
            }
            Write(c.fd, reply);
        }
    }

    // Content-Length tells the client where the body ends, since the connection stays open
    // afterwards.
    static void Write(int fd, const Reply& reply) {
        std::string out =
            "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nContent-Type: application/json\r\n";
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        (void)!::write(fd, out.data(), out.size());
    }

    Script script_;
    Reply hungAnswer_;
    bool answerHung_ = false;
    // Guards script_, requests_, hungAnswer_ and answerHung_.
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    // Touched by the server's thread alone, and by the destructor once that thread is joined, so
    // it needs no lock.
    std::vector<Conn> conns_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closedByClient_{0};
    std::thread thread_;
};

} // namespace sw::test
