#pragma once

#include "SyncStore.h"

#include <chrono>
#include <memory>
#include <string>

struct pg_conn;

namespace sw {

// The sync records in PostgreSQL, table sync_records, on a connection of
// their own (the reports' writer keeps its pipeline). Each call is one
// statement, so one transaction, committed (with synchronous_commit, durable)
// before it returns Done. A connection lost or stalled is dropped and made
// again on the next call after a pause; a write whose reply was lost is
// Failed, though it may have been stored: the client's retry then meets a
// new version and merges, which changes nothing twice.
class PostgresSyncStore final : public SyncStore {
  public:
    explicit PostgresSyncStore(std::string uri) : uri(std::move(uri)) {}
    ~PostgresSyncStore() override;

    SyncOutcome Read(const SyncCode::Key& key, SyncEntry& record) override;
    SyncOutcome Write(const SyncCode::Key& key, std::optional<std::int64_t> expected, const std::string& body,
                      std::int64_t& version) override;
    SyncOutcome Delete(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                       std::int64_t& version) override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Rows;
    bool EnsureConnected();
    // Runs `sql` with binary parameters and results; false (logged, the
    // connection dropped when its state is unknown) on failure.
    bool Run(const char* sql, int count, const char* const* values, const int* lengths, Rows& rows);
    SyncOutcome CurrentVersion(const SyncCode::Key& key, std::int64_t& version);

    std::string uri; // may hold a password: never logged
    pg_conn* conn = nullptr;
    Clock::time_point nextConnect{};
    std::chrono::milliseconds backoff{0};
};

} // namespace sw
