#pragma once

#include "LevelStats.h"
#include "StatsReader.h"

#include <memory>
#include <span>
#include <string>

namespace sw {

// Where reports are kept: a SQLite file, or a PostgreSQL database shared by
// any number of server instances (StatsStoreFactory picks one).
class StatsStore {
  public:
    virtual ~StatsStore() = default;

    // Adds every delta in one transaction. Called from the writer thread only.
    // True once the batch is durable; false (already logged) when nothing of
    // it may be assumed stored.
    virtual bool CommitBatch(std::span<const LevelDelta> deltas) = 0;

    // A reader for one event-loop thread; null (logged) when none can be made.
    virtual std::unique_ptr<StatsReader> OpenReader() = 0;

    // Whether the store answers now (its last commit or probe worked). Thread-safe.
    virtual bool Healthy() const = 0;

    // Whether fetches are answered with current figures (a shared store's
    // cache follows the others' commits). Thread-safe.
    virtual bool FetchesCurrent() const { return true; }

    virtual std::string Describe() const = 0; // for the start-up line; never holds a password
};

} // namespace sw
