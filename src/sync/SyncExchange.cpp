/*
 * Runs one exchange as a state machine: the constructor sends the first read, and each Poll that
 * finds a finished request either ends the exchange or sends the next one. writing_ tells which
 * kind of request the reply answers, and version_ carries the ETag from a read to the write that
 * follows it.
 */
#include "sync/SyncExchange.h"

namespace sw {

SyncExchange::SyncExchange(HttpClient& http, std::string baseUrl, std::string code, SyncRecord local,
                           Mode mode)
    : http_(http), url_(std::move(baseUrl) + "sync/record"), code_(std::move(code)),
      merged_(std::move(local)), mode_(mode) {
    Read();
}

HttpCall SyncExchange::Call(const char* method) const {
    HttpCall call;
    call.method = method;
    call.url = url_;
    call.headers = {{"X-Sync-Code", code_}};
    call.limits = HttpLimits{kMaxRecordBytes, kTimeoutSeconds};
    return call;
}

void SyncExchange::Read() {
    writing_ = false;
    request_ = http_.Send(Call("GET"));
}

void SyncExchange::Write() {
    // writes_ keeps counting across re-reads: with kMaxWrites = 4, a fifth attempt ends Offline
    // without being sent.
    if (writes_++ >= kMaxWrites) return Finish(Result::Offline);
    HttpCall call = Call("PUT");
    call.headers.emplace_back("Content-Type", "application/json");
    // The write is conditional either way, so it cannot replace a record that merged_ has not
    // taken in.
    if (version_.empty())
        call.headers.emplace_back("If-None-Match", "*");
    else
        call.headers.emplace_back("If-Match", version_);
    call.body = merged_.Serialize();
    writing_ = true;
    request_ = http_.Send(call);
}

SyncExchange::Result SyncExchange::Poll() {
    if (result_ != Result::Running || !request_ || !request_->IsDone()) return result_;
    // Takes the request out first: Read and Write put a new one into request_, and Finish resets
    // it, while this reply is still in use.
    const HttpRequestPtr r = std::move(request_);
    const long status = r->Status();
    if (r->IsTransportError() || status >= 500 || status == 429) {
        Finish(Result::Offline);
    } else if (!writing_) {
        if (status == 404) {
            if (mode_ == Mode::Link) {
                Finish(Result::Unknown);
            } else {
                // A re-read after a 412 can arrive here with an older ETag still held; Write would
                // then send If-Match for a record that is gone.
                version_.clear();
                created_ = true;
                Write();
            }
        } else if (status == 200 && !r->Header("ETag").empty()) {
            auto theirs = SyncRecord::Parse(r->Body());
            if (!theirs) return Finish(Result::Refused), result_;
            merged_.Merge(*theirs);
            // Non-empty by the check above, which matters because Write reads an empty version_ as
            // "no record yet".
            version_ = r->Header("ETag");
            Write();
        } else {
            Finish(Result::Refused);
        }
    } else if (status == 200 || status == 201) {
        Finish(Result::Ok);
    } else if (status == 412) {
        created_ = false;
        Read(); // another device wrote first: take its record in and try again
    } else {
        Finish(Result::Refused);
    }
    return result_;
}

} // namespace sw
