#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace sw {

// The multi handle and the requests running in it. Requests hold it by shared_ptr so that one
// outliving the client still detaches cleanly.
struct HttpMulti {
    CURLM* multi = nullptr;
    std::vector<HttpRequest*> running;
    bool fresh = false; // a transfer was added since the last drive

    HttpMulti() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~HttpMulti() {
        if (multi) curl_multi_cleanup(multi);
    }

    void Detach(HttpRequest& r, const char* why) {
        Remove(r);
        r.done_ = true;
        r.transportError_ = true;
        r.error_ = why;
    }

    void Remove(HttpRequest& r) {
        running.erase(std::remove(running.begin(), running.end(), &r), running.end());
        if (r.easy_) {
            curl_multi_remove_handle(multi, static_cast<CURL*>(r.easy_));
            curl_easy_cleanup(static_cast<CURL*>(r.easy_));
            r.easy_ = nullptr;
        }
        if (r.headers_) {
            curl_slist_free_all(r.headers_);
            r.headers_ = nullptr;
        }
    }

    // Moves every finished transfer's outcome into its request.
    void Collect() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            HttpRequest* r = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
            if (r) r->Finish(static_cast<int>(msg->data.result));
        }
    }
};

namespace {} // namespace

// A reply over the cap ends the transfer (curl fails it with a write error): a server cannot make
// the game hold more than the cap.
size_t HttpWriteBody(char* data, size_t size, size_t count, void* user) {
    HttpRequest& r = *static_cast<HttpRequest*>(user);
    const size_t n = size * count;
    if (r.body_.size() + n > r.maxBody_) {
        r.tooLarge_ = true;
        return 0;
    }
    r.body_.append(data, n);
    return n;
}

HttpRequest::~HttpRequest() {
    if (multi_) multi_->Remove(*this);
}

void HttpRequest::Finish(int curlCode) {
    CURL* easy = static_cast<CURL*>(easy_);
    CURLcode code = static_cast<CURLcode>(curlCode);
    if (code == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status_);
        if (status_ >= 400) error_ = "HTTP/1.1 " + std::to_string(status_) + " from " + url_;
    } else if (tooLarge_) {
        transportError_ = true;
        body_.clear();
        error_ = "the reply from " + url_ + " is larger than " + std::to_string(maxBody_) + " bytes";
    } else {
        transportError_ = true;
        error_ = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
        // curl's own text may end in a newline; the log takes one line.
        while (!error_.empty() && (error_.back() == '\n' || error_.back() == '\r'))
            error_.pop_back();
        std::replace(error_.begin(), error_.end(), '\n', ' ');
    }
    done_ = true;
    multi_->Remove(*this);
}

HttpClient::HttpClient() : multi_(std::make_shared<HttpMulti>()) {}

HttpClient::~HttpClient() {
    // Requests may outlive the client; what still runs ends here as failed.
    for (HttpRequest* r : std::vector<HttpRequest*>(multi_->running))
        multi_->Detach(*r, "HTTP client shut down");
}

HttpRequestPtr HttpClient::PostForm(const std::string& url, const HttpForm& fields) {
    HttpRequestPtr r(new HttpRequest());
    r->multi_ = multi_;
    r->url_ = url;
    r->form_ = EncodeForm(fields);
    CURL* easy = curl_easy_init();
    if (!easy || !multi_->multi) {
        if (easy) curl_easy_cleanup(easy);
        r->done_ = true;
        r->transportError_ = true;
        r->error_ = "HTTP client could not start a transfer";
        return r;
    }
    r->easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, r->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r->form_.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r->form_.size()));
    // curl would add "Expect: 100-continue" for large bodies and an Accept header; the game sends
    // only the content type.
    r->headers_ = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    r->headers_ = curl_slist_append(r->headers_, "Expect:");
    r->headers_ = curl_slist_append(r->headers_, "Accept:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r->headers_);
    r->maxBody_ = limits_.maxReplyBytes;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.timeoutSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (curl_multi_add_handle(multi_->multi, easy) != CURLM_OK) {
        multi_->Remove(*r);
        r->done_ = true;
        r->transportError_ = true;
        r->error_ = "HTTP client could not start a transfer to " + url;
        return r;
    }
    multi_->running.push_back(r.get());
    multi_->fresh = true;
    return r;
}

void HttpClient::Poll() {
    if (multi_->running.empty()) return;
    // Driving every transfer costs a syscall each; a single zero-timeout poll over all sockets tells
    // whether any has something to do, and curl's own timer covers connects, resolves and retries.
    long timerMs = -1;
    curl_multi_timeout(multi_->multi, &timerMs);
    int ready = 0;
    if (timerMs != 0) curl_multi_wait(multi_->multi, nullptr, 0, 0, &ready);
    if (timerMs == 0 || ready > 0 || multi_->fresh) {
        multi_->fresh = false;
        int still = 0;
        curl_multi_perform(multi_->multi, &still);
        multi_->Collect();
    }
}

int HttpClient::Settle(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    for (;;) {
        Poll();
        if (multi_->running.empty()) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        curl_multi_poll(multi_->multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 100)), nullptr);
    }
    return InFlight();
}

int HttpClient::InFlight() const {
    return static_cast<int>(multi_->running.size());
}

} // namespace sw
