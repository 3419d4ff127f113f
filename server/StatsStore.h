#pragma once

#include "LevelStats.h"
#include "StatsReader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sw {

class SyncStore;

// What a store says of itself for /metrics.
struct StoreStatus {
    struct Link {
        const char* name; // "writer", "listener"
        bool connected = false;
        std::uint64_t reconnects = 0;
    };
    std::vector<Link> links;
    std::size_t cachedLevels = 0;
    double lastLoad = 0;   // Unix seconds of the cache's last whole load
    bool notifies = false; // whether the notification counts below apply
    std::uint64_t notificationsReceived = 0;
    std::uint64_t notificationsApplied = 0;
};

// Where reports are kept: a SQLite file, or a PostgreSQL database shared by
// any number of server instances (StatsStoreFactory picks one).
class StatsStore {
  public:
    virtual ~StatsStore() = default;

    // Adds every delta in one transaction. Called from the writer thread only.
    // True once the batch is durable; false (already logged) when nothing of
    // it may be assumed stored.
    virtual bool CommitBatch(std::span<const LevelDelta> deltas) = 0;

    // Called by the writer thread between batches, about ten times a second:
    // a store with connections notices a lost one and makes it again (with
    // its own pauses), so it comes back without waiting for a report.
    virtual void Maintain() {}

    // Whether a batch would be tried now (false while a lost connection
    // waits out its pause: the batch would fail at once). Writer thread only.
    virtual bool Connected() const { return true; }

    // A reader for one event-loop thread; null (logged) when none can be made.
    virtual std::unique_ptr<StatsReader> OpenReader() = 0;

    // Whether the store answers now (its last commit or probe worked). Thread-safe.
    virtual bool Healthy() const = 0;

    // Whether fetches are answered with current figures (a shared store's
    // cache follows the others' commits). Thread-safe.
    virtual bool FetchesCurrent() const { return true; }

    // Every level's totals as the cache holds them (for the ops page). Thread-safe.
    virtual std::vector<LevelDelta> Levels() const { return {}; }

    // For /metrics. Thread-safe.
    virtual StoreStatus Status() const { return {}; }

    // The players' sync records in the same database (the schema has their
    // table), for the sync worker's thread; it must be closed before this
    // store. Null with `error` set when it cannot be opened now.
    virtual std::unique_ptr<SyncStore> OpenSyncStore(std::string& error) = 0;

    virtual std::string Describe() const = 0; // for the start-up line; never holds a password
};

} // namespace sw
