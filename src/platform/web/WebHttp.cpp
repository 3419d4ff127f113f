// HttpClient for the browser build: each request is a fetch() started by the page; Poll moves the
// outcomes of finished fetches into their requests, so, as on the desktop, nothing is called back
// into game code and a dropped request is simply forgotten (its fetch is aborted).
//
// The browser has no blocking wait: Settle polls once and reports what is still in flight.
#include "platform/Http.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

namespace sw {

// Fetches in flight by id; outcomes wait in Module.swHttp until taken.
// clang-format off
EM_JS(int, sw_http_start, (const char* method, const char* url, const char* headerLines, const char* body, int maxBytes, int timeoutMs), {
    const table = Module.swHttp || (Module.swHttp = {next: 1, requests: {}});
    const id = table.next++;
    const entry = {done: false, status: 0, body: "", headers: "", error: "", abort: new AbortController()};
    table.requests[id] = entry;
    const target = UTF8ToString(url);
    const verb = UTF8ToString(method);
    const headers = {};
    for (const line of UTF8ToString(headerLines).split(String.fromCharCode(10))) {
        const colon = line.indexOf(":");
        if (colon > 0) headers[line.slice(0, colon)] = line.slice(colon + 1).trim();
    }
    const text = UTF8ToString(body);
    const timer = setTimeout(() => entry.abort.abort(new Error("no reply within " + timeoutMs + " ms")), timeoutMs);
    const init = {method: verb, signal: entry.abort.signal, headers: headers, cache: "no-store"};
    if (text.length > 0 || verb == "POST") init.body = text;
    fetch(target, init)
        .then((response) => response.arrayBuffer().then((bytes) => {
            clearTimeout(timer);
            if (bytes.byteLength > maxBytes) {
                entry.error = "the reply from " + target + " is larger than " + maxBytes + " bytes";
            } else {
                entry.status = response.status;
                entry.body = new TextDecoder().decode(bytes);
                let lines = "";
                response.headers.forEach((value, name) => { lines += name + ": " + value + String.fromCharCode(10); });
                entry.headers = lines;
            }
            entry.done = true;
        }))
        .catch((e) => {
            entry.error = "fetch failed for " + target + ": " + String(e && e.message || e).split(String.fromCharCode(10)).join(" ");
            entry.done = true;
        });
    return id;
});
// clang-format on

// 0 while running; 1 when done (status, body and error are then read once and the entry dropped).
// clang-format off
EM_JS(int, sw_http_done, (int id), {
    const entry = Module.swHttp && Module.swHttp.requests[id];
    return entry && entry.done ? 1 : 0;
});
// clang-format on
// clang-format off
EM_JS(int, sw_http_status, (int id), { return Module.swHttp.requests[id].status; });
// clang-format on
// clang-format off
EM_JS(char*, sw_http_take, (int id, int part), {
    const entry = Module.swHttp.requests[id];
    const text = part == 0 ? entry.body : part == 1 ? entry.error : entry.headers;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on
// clang-format off
EM_JS(void, sw_http_forget, (int id, int abort), {
    const table = Module.swHttp;
    if (!table || !table.requests[id]) return;
    if (abort && !table.requests[id].done) table.requests[id].abort.abort();
    delete table.requests[id];
});
// clang-format on

// One running transfer: the page's fetch, by its id in Module.swHttp.
struct HttpRequest::Transfer {
    int id = 0;
};

// The requests whose fetches are in flight.
struct HttpSession {
    std::vector<HttpRequest*> running;

    void Remove(HttpRequest& r, bool abort) {
        running.erase(std::remove(running.begin(), running.end(), &r), running.end());
        if (r.transfer_) sw_http_forget(r.transfer_->id, abort ? 1 : 0);
        r.transfer_.reset();
    }

    void Finish(HttpRequest& r) {
        const int id = r.transfer_->id;
        const long status = sw_http_status(id);
        if (status == 0) {
            std::string error = Take(id, 1);
            r.EndWithTransportError(error.empty() ? "no reply from " + r.url_ : std::move(error));
        } else {
            r.body_ = Take(id, 0);
            r.AddReplyHeaderLines(Take(id, 2));
            r.EndWithStatus(status);
        }
        Remove(r, false);
    }

    static std::string Take(int id, int part) {
        char* p = sw_http_take(id, part);
        std::string s = p ? p : "";
        std::free(p);
        return s;
    }
};

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() {
    if (session_) session_->Remove(*this, true);
}

HttpClient::HttpClient() : session_(std::make_shared<HttpSession>()) {}

HttpClient::~HttpClient() {
    for (HttpRequest* r : std::vector<HttpRequest*>(session_->running)) {
        session_->Remove(*r, true);
        r->EndWithTransportError("HTTP client shut down");
    }
}

HttpRequestPtr HttpClient::PostForm(const std::string& url, const HttpForm& fields) {
    return Send(HttpCall{
        "POST", url, {{"Content-Type", "application/x-www-form-urlencoded"}}, EncodeForm(fields), {}});
}

HttpRequestPtr HttpClient::Send(const HttpCall& call) {
    HttpRequestPtr r(new HttpRequest());
    r->session_ = session_;
    r->url_ = call.url;
    if (std::string fault = CallFault(call); !fault.empty()) {
        r->EndWithTransportError(std::move(fault));
        return r;
    }
    std::string headerLines;
    for (const auto& [name, value] : call.headers)
        headerLines += name + ": " + value + "\n";
    const HttpLimits limits = call.limits.value_or(limits_);
    r->transfer_ = std::make_unique<HttpRequest::Transfer>();
    r->transfer_->id =
        sw_http_start(call.method.c_str(), r->url_.c_str(), headerLines.c_str(), call.body.c_str(),
                      static_cast<int>(limits.maxReplyBytes), static_cast<int>(limits.timeoutSeconds * 1000));
    session_->running.push_back(r.get());
    return r;
}

void HttpClient::Poll() {
    for (HttpRequest* r : std::vector<HttpRequest*>(session_->running))
        if (sw_http_done(r->transfer_->id)) session_->Finish(*r);
}

int HttpClient::Settle(double) {
    Poll();
    return InFlight();
}

int HttpClient::InFlight() const {
    return static_cast<int>(session_->running.size());
}

} // namespace sw
