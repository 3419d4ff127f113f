// HttpClient on the desktop: libcurl's multi interface, driven without blocking once per frame.
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace sw {

// One running transfer: its easy handle and what curl reads and writes in place.
struct HttpRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string form;   // the body sent; curl reads it in place
    std::string method; // curl reads it in place too
    char errorBuffer[CURL_ERROR_SIZE] = {};
    size_t maxBody = 0;    // the client's cap on the reply's size
    bool tooLarge = false; // the reply went over it and the transfer was cut

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    // A reply over the cap ends the transfer (curl fails it with a write error): a server cannot make
    // the game hold more than the cap.
    static size_t WriteBody(char* data, size_t size, size_t count, void* user) {
        HttpRequest& r = *static_cast<HttpRequest*>(user);
        Transfer& t = *r.transfer_;
        const size_t n = size * count;
        if (r.body_.size() + n > t.maxBody) {
            t.tooLarge = true;
            return 0;
        }
        r.body_.append(data, n);
        return n;
    }

    static size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
        static_cast<HttpRequest*>(user)->AddReplyHeaderLines(std::string_view(data, size * count));
        return size * count;
    }
};

// The multi handle and the requests running in it. Requests hold it by shared_ptr so that one
// outliving the client still detaches cleanly.
struct HttpSession {
    CURLM* multi = nullptr;
    std::vector<HttpRequest*> running;
    bool fresh = false; // a transfer was added since the last drive

    HttpSession() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~HttpSession() {
        if (multi) curl_multi_cleanup(multi);
    }

    void Detach(HttpRequest& r, const char* why) {
        Remove(r);
        r.EndWithTransportError(why);
    }

    void Remove(HttpRequest& r) {
        running.erase(std::remove(running.begin(), running.end(), &r), running.end());
        if (r.transfer_ && r.transfer_->easy) curl_multi_remove_handle(multi, r.transfer_->easy);
        r.transfer_.reset();
    }

    void Finish(HttpRequest& r, CURLcode code) {
        HttpRequest::Transfer& t = *r.transfer_;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            r.EndWithStatus(status);
        } else if (t.tooLarge) {
            r.body_.clear();
            r.EndWithTransportError("the reply from " + r.url_ + " is larger than " +
                                    std::to_string(t.maxBody) + " bytes");
        } else {
            std::string error =
                t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
            // curl's own text may end in a newline; the log takes one line.
            while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
                error.pop_back();
            std::replace(error.begin(), error.end(), '\n', ' ');
            r.EndWithTransportError(std::move(error));
        }
        Remove(r);
    }

    // The one way a transfer starts: method, headers (each "Name: value") and body given.
    static HttpRequestPtr Start(const std::shared_ptr<HttpSession>& session, const std::string& url,
                                const std::string& method, const std::vector<std::string>& headers,
                                std::string body, const HttpLimits& limits);

    // Moves every finished transfer's outcome into its request.
    void Collect() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            HttpRequest* r = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
            if (r) Finish(*r, msg->data.result);
        }
    }
};

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() {
    if (session_) session_->Remove(*this);
}

HttpClient::HttpClient() : session_(std::make_shared<HttpSession>()) {}

HttpClient::~HttpClient() {
    // Requests may outlive the client; what still runs ends here as failed.
    for (HttpRequest* r : std::vector<HttpRequest*>(session_->running))
        session_->Detach(*r, "HTTP client shut down");
}

HttpRequestPtr HttpClient::PostForm(const std::string& url, const HttpForm& fields) {
    // curl would add "Expect: 100-continue" for large bodies and an Accept header; the game sends
    // only the content type.
    return HttpSession::Start(session_, url, "POST", {"Content-Type: application/x-www-form-urlencoded"},
                              EncodeForm(fields), limits_);
}

HttpRequestPtr HttpClient::Send(const HttpCall& call) {
    if (std::string fault = CallFault(call); !fault.empty()) {
        HttpRequestPtr r(new HttpRequest());
        r->url_ = call.url;
        r->EndWithTransportError(std::move(fault));
        return r;
    }
    std::vector<std::string> headers;
    for (const auto& [name, value] : call.headers)
        headers.push_back(name + ": " + value);
    return HttpSession::Start(session_, call.url, call.method, headers, call.body,
                              call.limits.value_or(limits_));
}

HttpRequestPtr HttpSession::Start(const std::shared_ptr<HttpSession>& session, const std::string& url,
                                  const std::string& method, const std::vector<std::string>& headers,
                                  std::string body, const HttpLimits& limits) {
    HttpRequestPtr r(new HttpRequest());
    r->session_ = session;
    r->url_ = url;
    CURL* easy = curl_easy_init();
    if (!easy || !session->multi) {
        if (easy) curl_easy_cleanup(easy);
        r->EndWithTransportError("HTTP client could not start a transfer");
        return r;
    }
    r->transfer_ = std::make_unique<HttpRequest::Transfer>();
    HttpRequest::Transfer& t = *r->transfer_;
    t.easy = easy;
    t.form = std::move(body);
    t.method = method;
    curl_easy_setopt(easy, CURLOPT_URL, r->url_.c_str());
    if (method == "POST" || !t.form.empty()) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.form.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.form.size()));
    }
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (method != "POST" && method != "GET" && method != "HEAD")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    for (const std::string& h : headers)
        t.headers = curl_slist_append(t.headers, h.c_str());
    // Only what the caller gives: none of curl's own Expect, Accept or content type.
    t.headers = curl_slist_append(t.headers, "Expect:");
    t.headers = curl_slist_append(t.headers, "Accept:");
    if (!t.form.empty() && std::none_of(headers.begin(), headers.end(), [](const std::string& h) {
            return h.size() > 13 &&
                   (h.compare(0, 13, "Content-Type:") == 0 || h.compare(0, 13, "content-type:") == 0);
        }))
        t.headers = curl_slist_append(t.headers, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    t.maxBody = limits.maxReplyBytes;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::Transfer::WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::Transfer::WriteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, r.get());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (curl_multi_add_handle(session->multi, easy) != CURLM_OK) {
        session->Remove(*r);
        r->EndWithTransportError("HTTP client could not start a transfer to " + url);
        return r;
    }
    session->running.push_back(r.get());
    session->fresh = true;
    return r;
}

void HttpClient::Poll() {
    if (session_->running.empty()) return;
    // Driving every transfer costs a syscall each; a single zero-timeout poll over all sockets tells
    // whether any has something to do, and curl's own timer covers connects, resolves and retries.
    long timerMs = -1;
    curl_multi_timeout(session_->multi, &timerMs);
    int ready = 0;
    if (timerMs != 0) curl_multi_wait(session_->multi, nullptr, 0, 0, &ready);
    if (timerMs == 0 || ready > 0 || session_->fresh) {
        session_->fresh = false;
        int still = 0;
        curl_multi_perform(session_->multi, &still);
        session_->Collect();
    }
}

int HttpClient::Settle(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    for (;;) {
        Poll();
        if (session_->running.empty()) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        curl_multi_poll(session_->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 100)),
                        nullptr);
    }
    return InFlight();
}

int HttpClient::InFlight() const {
    return static_cast<int>(session_->running.size());
}

} // namespace sw
