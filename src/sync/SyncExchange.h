#pragma once
// One exchange with the server's copy of a player's record: read it, merge it into ours, write the
// merge back on the version read. A write that crossed another device's (412) is read, merged and
// written again; since the merge changes nothing twice, a repeat costs a round trip, never progress.
// Polled once per frame like every transfer; it never blocks and runs no code on another thread.
//
//   step      request                                       next
//   read      GET /sync/record (the code in X-Sync-Code)    200: merge, write on its ETag;
//                                                           404: create (or Unknown when linking)
//   write     PUT with If-Match (If-None-Match: * to make)  200/201: Ok; 412: read again
//   any       no reply, 5xx, 429                            Offline (the caller backs off)
//   any       other 4xx, a reply that is not a record       Refused (nothing merged, nothing written)

#include "platform/Http.h"
#include "sync/SyncRecord.h"

#include <string>

namespace sw {

class SyncExchange {
  public:
    enum class Result { Running, Ok, Offline, Refused, Unknown };
    enum class Mode {
        Sync, // our own code: a missing record is made from ours
        Link, // a code typed or opened: a missing record means a code nobody has (Unknown)
    };

    static constexpr int kMaxWrites = 4;                      // crossed writes before giving up for now
    static constexpr std::size_t kMaxRecordBytes = 16u << 20; // the server's cap
    static constexpr double kTimeoutSeconds = 20;

    // baseUrl ends with '/', as the statistics address does; code in its canonical form.
    SyncExchange(HttpClient& http, std::string baseUrl, std::string code, SyncRecord local, Mode mode);

    // Advances with what the transfers brought; Running until the exchange is over.
    Result Poll();
    Result Outcome() const { return result_; }
    // Ours merged with the server's (once Ok, exactly what the server now holds).
    const SyncRecord& Merged() const { return merged_; }
    // The server held no record before this exchange (a fresh code).
    bool Created() const { return created_; }

  private:
    void Read();
    void Write();
    void Finish(Result r) { result_ = r, request_.reset(); }
    HttpCall Call(const char* method) const;

    HttpClient& http_;
    std::string url_;
    std::string code_;
    SyncRecord merged_;
    Mode mode_;
    HttpRequestPtr request_;
    bool writing_ = false;
    std::string version_; // the ETag read; empty: no record yet
    int writes_ = 0;
    bool created_ = false;
    Result result_ = Result::Running;
};

} // namespace sw
