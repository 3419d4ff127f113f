#pragma once
// HTTP client: form POSTs and requests of any method whose transfers progress only when the app polls them
// (once per frame) or settles them; nothing here ever blocks a frame and no game code runs on another thread.
// One interface, two bodies: curl's multi interface on the desktop (platform/desktop/DesktopHttp.cpp)
// and the page's fetch() in the browser (platform/web/WebHttp.cpp).
//
// A request belongs to whoever holds its handle. Dropping the handle releases the transfer at once,
// finished or not: it leaves the client and nothing is ever called back. Observers read the flags
// after a poll; there are no callbacks.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

class HttpClient;
struct HttpSession; // the body's: the transfers in flight and what drives them

// One HTTP transfer and its outcome.
class HttpRequest {
  public:
    ~HttpRequest(); // removes the transfer from the client if it is still running
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool IsDone() const { return done_; } // the transfer has ended, with or without an error
    bool IsError() const { return transportError_ || status_ >= 400; } // only meaningful once done
    bool IsTransportError() const { return transportError_; }          // no HTTP reply at all
    long Status() const { return status_; }             // HTTP status of the reply; 0 without one
    const std::string& Error() const { return error_; } // one-line description once IsError()
    const std::string& Body() const { return body_; }   // the reply's body as received
    const std::string& Url() const { return url_; }
    // A header of the reply by its name in any case ("" when absent); only meaningful once done.
    std::string Header(std::string_view name) const;

  private:
    friend class HttpClient;
    friend struct HttpSession;
    struct Transfer; // the body's state of one running transfer (a curl easy handle, a fetch's id)
    HttpRequest();
    // How a transfer ends, the same in both bodies: with the reply's status (its body already in
    // body_), or with no reply at all.
    void EndWithStatus(long status);
    void EndWithTransportError(std::string error);

    std::shared_ptr<HttpSession> session_; // keeps the session alive while this request exists
    std::unique_ptr<Transfer> transfer_;   // null once the transfer has ended or been released
    std::string url_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> replyHeaders_; // names in lower case
    // Reads "Name: value" lines (a status line starts them afresh) into replyHeaders_.
    void AddReplyHeaderLines(std::string_view text);
    std::string error_;
    long status_ = 0;
    bool done_ = false;
    bool transportError_ = false;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using HttpForm = std::vector<std::pair<std::string, std::string>>; // fields in order

// "a=1&b=2": every name and value percent-encoded as application/x-www-form-urlencoded.
std::string EncodeForm(const HttpForm& fields);

// What one transfer may take: a reply beyond maxReplyBytes, or a transfer longer than
// timeoutSeconds, ends it with a transport error.
struct HttpLimits {
    size_t maxReplyBytes = 1 << 20;
    double timeoutSeconds = 10;
};

// A request of any method with headers and a body of its own (a REST call). The browser sends the
// body as UTF-8 text, so it carries text (JSON) only.
struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // sent as given, nothing added
    std::string body;                                         // none when empty
    std::optional<HttpLimits> limits;                         // else the client's
};

// Why a call cannot be sent as given ("" when it can): both bodies refuse the same calls.
std::string CallFault(const HttpCall& call);

// Owns the multi handle. One per app; requests may outlive it (they end as failed on its destruction).
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to transfers started from now on.
    void SetLimits(const HttpLimits& limits) { limits_ = limits; }
    const HttpLimits& Limits() const { return limits_; }

    // Starts a POST of an url-encoded form. No header beyond the content type; the limits above.
    // An address the body refuses gives a request that is already done with a transport error.
    HttpRequestPtr PostForm(const std::string& url, const HttpForm& fields);
    // Starts any request; a method or header name that is not a plain token, or a header value
    // with a line break, gives a request already done with a transport error.
    HttpRequestPtr Send(const HttpCall& call);

    // Lets every transfer progress without waiting; called once per frame, before the frame runs.
    void Poll();
    // Lets transfers progress on the wall clock, waiting on their sockets, until none is in flight
    // or timeoutSeconds have passed. Returns how many are still in flight.
    int Settle(double timeoutSeconds);
    int InFlight() const; // transfers started and not yet ended

  private:
    std::shared_ptr<HttpSession> session_;
    HttpLimits limits_;
};

} // namespace sw
