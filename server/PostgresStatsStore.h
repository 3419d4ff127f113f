#pragma once

#include "LevelCache.h"
#include "StatsStore.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct pg_conn;

namespace sw {

// The shared store: one PostgreSQL database behind any number of server
// instances.
//
// Fetches never reach the database: every instance holds all levels' totals
// in memory, loaded at start, raised by its own commits and by the other
// instances' ones, which each batch announces with NOTIFY in its own
// transaction (channel "sw_level_stats", payload "pack level count sum"
// entries joined by ';', the rows' totals after the commit). A listener thread applies them; after a lost
// connection it listens again and reloads the table, so nothing committed meanwhile is missed, and so it
// does on "sw_level_stats_reload", which a restore sends (the restored figures may be lower). A report
// acknowledged by one instance shows on the others once its notification arrives (milliseconds); while an
// instance's listener is cut off its /healthz says 503.
//
// Every database call is non-blocking, with a deadline: a database that is
// stalled or gone costs a report 503 within a second, never a hung thread,
// and shutdown is never held up by it. A dropped connection is made again
// with growing pauses.
class PostgresStatsStore final : public StatsStore {
  public:
    static std::unique_ptr<PostgresStatsStore> Open(const std::string& uri, std::string& error);
    ~PostgresStatsStore() override;

    bool CommitBatch(std::span<const LevelDelta> deltas) override;
    std::unique_ptr<StatsReader> OpenReader() override;
    std::unique_ptr<SyncStore> OpenSyncStore(std::string& error) override;
    void Maintain() override;
    bool Connected() const override { return writer != nullptr; }
    std::vector<LevelDelta> Levels() const override { return cache.All(); }
    StoreStatus Status() const override;
    bool Healthy() const override { return writerHealthy.load() && listenerHealthy.load(); }
    bool FetchesCurrent() const override { return listenerHealthy.load(); }
    std::string Describe() const override;

  private:
    using Clock = std::chrono::steady_clock;
    PostgresStatsStore() = default;
    bool EnsureWriter();
    void Listen();

    std::string uri;           // may hold a password: never logged
    pg_conn* writer = nullptr; // the writer thread's connection
    Clock::time_point nextConnect{};
    std::chrono::milliseconds backoff{0};
    LevelCache cache;
    std::atomic<bool> writerHealthy{true};
    std::atomic<bool> listenerHealthy{true};
    int stopFd = -1; // an eventfd that ends the listener's waits
    // For /metrics.
    std::atomic<std::uint64_t> writerReconnects{0};
    std::atomic<std::uint64_t> listenerReconnects{0};
    std::atomic<std::uint64_t> notificationsReceived{0};
    std::atomic<std::uint64_t> notificationsApplied{0};
    std::atomic<double> lastLoad{0}; // Unix seconds
    std::thread listener;
};

} // namespace sw
