#include "LevelCache.h"

namespace sw {

LevelCache::Shard& LevelCache::ShardOf(std::uint64_t key) {
    // Mix the bits so that neighbouring levels of one pack spread over shards.
    return shards[(key * 0x9E3779B97F4A7C15ull) >> 58];
}

const LevelCache::Shard& LevelCache::ShardOf(std::uint64_t key) const {
    return shards[(key * 0x9E3779B97F4A7C15ull) >> 58];
}

LevelStats LevelCache::Get(std::int32_t pack, std::int32_t level) const {
    const std::uint64_t key = LevelKey(pack, level);
    const Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.levels.find(key);
    return it == shard.levels.end() ? LevelStats{} : it->second.stats;
}

void LevelCache::Add(const LevelDelta& delta) {
    const std::uint64_t key = LevelKey(delta.pack, delta.level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry& held = shard.levels[key];
    held.stats.count += delta.count;
    held.stats.sum += delta.sum;
    for (std::size_t b = 0; b < kInkBands; ++b)
        held.stats.bands[b] += delta.bands[b];
    held.stamp = ++clock;
}

void LevelCache::Raise(std::int32_t pack, std::int32_t level, const LevelStats& stats) {
    const std::uint64_t key = LevelKey(pack, level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry& held = shard.levels[key];
    if (stats.count > held.stats.count) held = Entry{stats, ++clock};
}

void LevelCache::RaiseTotals(std::int32_t pack, std::int32_t level, std::int64_t count, std::int64_t sum) {
    const std::uint64_t key = LevelKey(pack, level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry& held = shard.levels[key];
    if (count > held.stats.count) held = Entry{LevelStats{count, sum, held.stats.bands}, ++clock};
}

std::vector<LevelDelta> LevelCache::All() const {
    std::vector<LevelDelta> rows;
    for (const Shard& shard : shards) {
        std::lock_guard lock(shard.mutex);
        for (const auto& [key, held] : shard.levels)
            rows.push_back(LevelDelta{static_cast<std::int32_t>(key >> 32),
                                      static_cast<std::int32_t>(key & 0xffffffffu), held.stats.count,
                                      held.stats.sum, held.stats.bands});
    }
    return rows;
}

std::uint64_t LevelCache::Stamp() const {
    return clock.load();
}

void LevelCache::Replace(std::span<const LevelDelta> rows, std::uint64_t since) {
    std::array<std::unordered_map<std::uint64_t, Entry>, kShards> fresh;
    for (const LevelDelta& row : rows) {
        const std::uint64_t key = LevelKey(row.pack, row.level);
        fresh[static_cast<std::size_t>(&ShardOf(key) - shards.data())][key] =
            Entry{LevelStats{row.count, row.sum, row.bands}, 0};
    }
    for (std::size_t i = 0; i < kShards; ++i) {
        std::lock_guard lock(shards[i].mutex);
        // A level raised since the rows were read holds a commit that the
        // rows may predate: it stays, unless the rows are newer still.
        for (const auto& [key, held] : shards[i].levels) {
            if (held.stamp <= since) continue;
            Entry& taken = fresh[i][key];
            if (held.stats.count > taken.stats.count) taken = held;
        }
        shards[i].levels.swap(fresh[i]);
    }
}

void LevelCache::Add(std::span<const LevelDelta> deltas) {
    for (const LevelDelta& delta : deltas)
        Add(delta);
}

std::size_t LevelCache::Size() const {
    std::size_t n = 0;
    for (const Shard& shard : shards) {
        std::lock_guard lock(shard.mutex);
        n += shard.levels.size();
    }
    return n;
}

} // namespace sw
