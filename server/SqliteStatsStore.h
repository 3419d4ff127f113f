#pragma once

#include "LevelCache.h"
#include "ReportLog.h"
#include "SqliteCheckpointer.h"
#include "StatsStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace sw {

// The default store: one SQLite file in WAL mode, by default with an fsync
// on every commit (a batch acknowledged survives a power cut; without it,
// only a crash of the process).
// The process holds an exclusive lock on the file for its whole life, so no
// second server can open it, which is what lets fetches be answered from
// memory: the cache below is the writer's own view. Only a restore (or an
// operator's edit) from another connection changes the file behind it; a
// watcher notices that within a second and reloads the cache whole.
//
// A commit appends its batch to the report log (ReportLog) rather than
// updating level_stats in place; between batches the writer folds the log
// in pieces. The level_totals view adds both up, and is what the cache is
// read from.
class SqliteStatsStore final : public StatsStore {
  public:
    static std::unique_ptr<SqliteStatsStore> Open(const std::string& path, bool fsyncEachCommit,
                                                  std::string& error);
    ~SqliteStatsStore() override;

    bool CommitBatch(std::span<const LevelDelta> deltas) override;
    std::unique_ptr<StatsReader> OpenReader() override;
    void Maintain() override;
    std::unique_ptr<SyncStore> OpenSyncStore(std::string& error) override;
    bool Healthy() const override { return healthy.load(); }
    std::vector<LevelDelta> Levels() const override { return cache.All(); }
    StoreStatus Status() const override;
    std::string Describe() const override;

  private:
    SqliteStatsStore() = default;
    bool Execute(const char* sql);
    bool Commit(std::span<const LevelDelta> deltas);
    bool Migrate(std::string& error);
    bool Reload(std::string& error); // the cache from the totals, whole
    std::optional<std::int64_t> DataVersion();
    void WatchForRestores();

    static constexpr std::chrono::milliseconds kRestoreCheckInterval{500};

    std::string path;
    int lockFd = -1; // flock()ed for the process's life; closed only after the database
    sqlite3* db = nullptr;
    std::unique_ptr<ReportLog> log; // made after the first read of the totals
    LevelCache cache;
    std::atomic<bool> healthy{true}; // the last commit worked
    std::mutex dbMutex;              // the connection is the writer's and the watcher's, one at a time
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::thread watcher;
    std::atomic<double> loadedAt{0};                  // Unix seconds the cache was last read whole
    std::unique_ptr<SqliteCheckpointer> checkpointer; // closed before db
};

} // namespace sw
