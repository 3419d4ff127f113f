#pragma once

#include "LevelStats.h"
#include "StatsReader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace sw {

// In-memory copy of every level's totals, for a store that this process owns
// alone (the SQLite file, locked against a second instance). The writer adds
// a batch only after it is committed, so a fetch never sees an uncommitted
// report and always sees an acknowledged one. Sharded so readers on many
// threads rarely meet on one lock.
class LevelCache {
  public:
    LevelStats Get(std::int32_t pack, std::int32_t level) const;
    void Add(std::span<const LevelDelta> deltas);
    void Add(const LevelDelta& delta);
    // Takes `stats` as the level's totals if they are newer than the ones
    // held. Counts only grow, so the larger count is the later state: totals
    // may arrive twice or out of order (own commits, other instances'
    // notifications, a reload) and the cache still ends on the latest.
    void Raise(std::int32_t pack, std::int32_t level, const LevelStats& stats);
    // The same for totals without bands (announced by a server from before
    // the bands, whose commits leave the stored bands as they are).
    void RaiseTotals(std::int32_t pack, std::int32_t level, std::int64_t count, std::int64_t sum);
    // Takes `rows` as every level's totals, dropping levels not among them:
    // after a restore the figures may go down, which Raise never does.
    // `since` is Stamp() from before the rows were read: a level added to or
    // raised after it (a commit racing the read) keeps the larger count.
    void Replace(std::span<const LevelDelta> rows, std::uint64_t since);
    std::uint64_t Stamp() const;
    // Every level held, in no particular order (for the ops page).
    std::vector<LevelDelta> All() const;
    // How many levels it holds (for /metrics).
    std::size_t Size() const;

  private:
    static constexpr std::size_t kShards = 64;
    struct Entry {
        LevelStats stats;
        std::uint64_t stamp = 0; // when last changed, on `clock`
    };
    // Open addressing with the entries inline: a fetch of a level held is a
    // line or two of one array, where a node-based map cost a chain of
    // dependent cache misses per fetch. Levels are never removed one by one
    // (a Replace builds new tables), so probing needs no tombstones.
    class Table {
      public:
        const Entry* Find(std::uint64_t key) const;
        Entry* FindOrAdd(std::uint64_t key); // none for the key no level has
        template <class Visit> void ForEach(Visit visit) const {
            for (const Slot& slot : slots)
                if (slot.key != kEmpty) visit(slot.key, slot.entry);
        }
        std::size_t Size() const { return used; }

      private:
        // LevelKey(-1, -1): no level has it, as reports are checked first.
        static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
        struct Slot {
            std::uint64_t key = kEmpty;
            Entry entry;
        };
        std::size_t Home(std::uint64_t key) const;
        void Grow();
        std::vector<Slot> slots; // a power of two, at most half full
        std::size_t used = 0;
    };
    // A line each, so that loops reading neighbouring shards do not pull
    // one cache line back and forth.
    struct alignas(64) Shard {
        mutable std::mutex mutex;
        Table levels;
    };

    Shard& ShardOf(std::uint64_t key);
    const Shard& ShardOf(std::uint64_t key) const;

    std::array<Shard, kShards> shards;
    std::atomic<std::uint64_t> clock{0};
};

// Fetches answered from a cache, on the calling loop's thread.
class CacheReader final : public StatsReader {
  public:
    explicit CacheReader(const LevelCache& cache) : cache(cache) {}
    std::optional<LevelStats> Fetch(std::int32_t pack, std::int32_t level) override {
        return cache.Get(pack, level);
    }

  private:
    const LevelCache& cache;
};

} // namespace sw
