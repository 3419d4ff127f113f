#pragma once

#include <string>

// A deliberately plain HTTP/1.1 client over one TCP connection, so tests can
// send exactly the bytes they mean (split, pipelined, malformed).
class HttpTestClient {
  public:
    struct Response {
        int status = 0; // 0: no response (connection closed or timed out)
        std::string headers;
        std::string body;
    };

    // `source`: a loopback address to connect from (127.0.0.2 is another client).
    explicit HttpTestClient(int port, const char* source = nullptr);
    ~HttpTestClient();
    HttpTestClient(const HttpTestClient&) = delete;
    HttpTestClient& operator=(const HttpTestClient&) = delete;

    bool Connected() const { return fd >= 0; }
    bool Send(const std::string& bytes);  // false once the peer is gone
    Response Read(bool headOnly = false); // the next response; headOnly: a reply to HEAD, no body
    // Reads whatever arrives until the server closes or `seconds` pass, in
    // small reads with `pauseMs` between them (a slow reader); the bytes read.
    std::string ReadSlowly(double seconds, int pauseMs);
    bool PeerClosed(); // true when the server has closed (waits up to 10 s)

    Response Post(const std::string& path, const std::string& body,
                  const std::string& contentType = "application/x-www-form-urlencoded");

    // A request's bytes as the game's client sends them.
    static std::string FormRequest(const std::string& path, const std::string& body,
                                   const std::string& contentType = "application/x-www-form-urlencoded");

    // One request on a fresh connection.
    static Response PostOnce(int port, const std::string& path, const std::string& body);

  private:
    int fd = -1;
    std::string pending; // bytes read past the last response
};
