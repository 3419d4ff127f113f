#pragma once

#include "LevelStats.h"
#include "StatsReader.h"

#include <memory>
#include <span>
#include <string>

namespace sw {

class SyncStore;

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

    // The players' sync records in the same database (the schema has their
    // table), for the sync worker's thread; it must be closed before this
    // store. Null with `error` set when it cannot be opened now.
    virtual std::unique_ptr<SyncStore> OpenSyncStore(std::string& error) = 0;

    virtual std::string Describe() const = 0; // for the start-up line; never holds a password
};

} // namespace sw
