#pragma once

#include "StatsStore.h"

#include <memory>
#include <string>

struct pg_conn;

namespace sw {

// The shared store: one PostgreSQL database behind any number of server
// instances. Nothing is cached: every fetch reads the shared table, and every
// batch is one atomic upsert that adds to the counts, so instances never
// overwrite each other's reports.
class PostgresStatsStore final : public StatsStore {
  public:
    static std::unique_ptr<PostgresStatsStore> Open(const std::string& uri, std::string& error);
    ~PostgresStatsStore() override;

    bool CommitBatch(std::span<const LevelDelta> deltas) override;
    std::unique_ptr<StatsReader> OpenReader() override;
    bool Healthy() const override { return true; }
    std::string Describe() const override;

  private:
    PostgresStatsStore() = default;

    std::string uri;           // may hold a password: never logged
    pg_conn* writer = nullptr; // the writer thread's connection
};

} // namespace sw
