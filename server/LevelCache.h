#pragma once

#include "LevelStats.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_map>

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

  private:
    static constexpr std::size_t kShards = 64;
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::uint64_t, LevelStats> levels;
    };

    static std::uint64_t Key(std::int32_t pack, std::int32_t level);
    Shard& ShardOf(std::uint64_t key);
    const Shard& ShardOf(std::uint64_t key) const;

    std::array<Shard, kShards> shards;
};

} // namespace sw
