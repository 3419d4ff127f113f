/*
 * Keeps LevelStats in memory by pack and level, spread over shards that each have a mutex and a
 * hash table of their own. Add and the Raise methods lock one shard and stamp what they change
 * from a clock shared by all shards. To reload, take Stamp() first, then read the rows, then pass
 * both to Replace, which uses the stamps to keep what changed in between. Calls that cover all
 * shards lock them one after another, so their result is no single moment's picture.
 */
#include "LevelCache.h"

#include <algorithm>
#include <utility>

namespace sw {

// The mask works as a modulo because the table size is a power of two: 16, then doubled. With no
// slots it would wrap, so callers check or grow first.
std::size_t LevelCache::Table::Home(std::uint64_t key) const {
    // The shard took the product's top bits; the slot takes a second mix.
    std::uint64_t h = key ^ (key >> 31);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h) & (slots.size() - 1);
}

const LevelCache::Entry* LevelCache::Table::Find(std::uint64_t key) const {
    if (slots.empty() || key == kEmpty) return nullptr;
    // Linear probing: a free slot proves the key absent. Emptying a single slot would therefore
    // hide keys placed after it.
    for (std::size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
        const Slot& slot = slots[i];
        if (slot.key == key) return &slot.entry;
        if (slot.key == kEmpty) return nullptr;
    }
}

LevelCache::Entry* LevelCache::Table::FindOrAdd(std::uint64_t key) {
    if (key == kEmpty) return nullptr;
    // At most half the slots are used, so a probe always meets a free one. With 16 slots and 8
    // used, 9 * 2 = 18 exceeds 16 and the table grows, which invalidates entry pointers handed out
    // before.
    if ((used + 1) * 2 > slots.size()) Grow();
    for (std::size_t i = Home(key);; i = (i + 1) & (slots.size() - 1)) {
        Slot& slot = slots[i];
        if (slot.key == key) return &slot.entry;
        if (slot.key == kEmpty) {
            slot.key = key;
            ++used;
            return &slot.entry;
        }
    }
}

void LevelCache::Table::Grow() {
    const std::size_t capacity = std::max<std::size_t>(16, slots.size() * 2);
    std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
        if (slot.key == kEmpty) continue;
        std::size_t i = Home(slot.key);
        while (slots[i].key != kEmpty)
            i = (i + 1) & (slots.size() - 1);
        slots[i] = slot;
    }
}

LevelCache::Shard& LevelCache::ShardOf(std::uint64_t key) {
    // Mix the bits so that neighbouring levels of one pack spread over shards.
    return shards[(key * 0x9E3779B97F4A7C15ull) >> 58];
}

const LevelCache::Shard& LevelCache::ShardOf(std::uint64_t key) const {
    // Must pick the same shard as the overload above. The top six bits give 0 to 63: key 1 goes to
    // shard 39, key 2 to shard 15.
    return shards[(key * 0x9E3779B97F4A7C15ull) >> 58];
}

LevelStats LevelCache::Get(std::int32_t pack, std::int32_t level) const {
    const std::uint64_t key = LevelKey(pack, level);
    const Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    const Entry* held = shard.levels.Find(key);
    return held ? held->stats : LevelStats{};
}

void LevelCache::Add(const LevelDelta& delta) {
    const std::uint64_t key = LevelKey(delta.pack, delta.level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry* held = shard.levels.FindOrAdd(key);
    if (!held) return;
    AddFigures(held->stats, delta);
    held->stamp = ++clock;
}

void LevelCache::Raise(std::int32_t pack, std::int32_t level, const LevelStats& stats) {
    const std::uint64_t key = LevelKey(pack, level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry* held = shard.levels.FindOrAdd(key);
    // The slot exists by now even if the count is not higher; an equal count changes nothing.
    if (held && stats.count > held->stats.count) *held = Entry{stats, ++clock};
}

void LevelCache::RaiseTotals(std::int32_t pack, std::int32_t level, std::int64_t count, std::int64_t sum) {
    const std::uint64_t key = LevelKey(pack, level);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    Entry* held = shard.levels.FindOrAdd(key);
    // The caller brings only count and sum, so the bands already held are carried over.
    if (held && count > held->stats.count) *held = Entry{LevelStats{count, sum, held->stats.bands}, ++clock};
}

std::vector<LevelDelta> LevelCache::All() const {
    std::vector<LevelDelta> rows;
    for (const Shard& shard : shards) {
        std::lock_guard lock(shard.mutex);
        shard.levels.ForEach([&](std::uint64_t key, const Entry& held) {
            rows.push_back(LevelDelta{static_cast<std::int32_t>(key >> 32),
                                      static_cast<std::int32_t>(key & 0xffffffffu), held.stats.count,
                                      held.stats.sum, held.stats.bands});
        });
    }
    return rows;
}

std::uint64_t LevelCache::Stamp() const {
    return clock.load();
}

void LevelCache::Replace(std::span<const LevelDelta> rows, std::uint64_t since) {
    std::array<Table, kShards> fresh;
    for (const LevelDelta& row : rows) {
        const std::uint64_t key = LevelKey(row.pack, row.level);
        if (Entry* taken = fresh[static_cast<std::size_t>(&ShardOf(key) - shards.data())].FindOrAdd(key))
            *taken = Entry{LevelStats{row.count, row.sum, row.bands}, 0};
    }
    for (std::size_t i = 0; i < kShards; ++i) {
        std::lock_guard lock(shards[i].mutex);
        // A level raised since the rows were read holds a commit that the
        // rows may predate: it stays, unless the rows are newer still.
        shards[i].levels.ForEach([&](std::uint64_t key, const Entry& held) {
            // With since 5, take a held entry of stamp 7 and count 12: a row count of 10 gives way
            // to it, stamp included, while a row count of 15 stays. At stamp 5 or less the held
            // entry is dropped, and the row, if there is one, stands.
            if (held.stamp <= since) return;
            Entry* taken = fresh[i].FindOrAdd(key); // a key held is a usable one
            if (held.stats.count > taken->stats.count) *taken = held;
        });
        // The old table now sits in fresh and is freed on return, after the lock is released.
        std::swap(shards[i].levels, fresh[i]);
    }
}

// Locks once per delta, so a reader can see a batch half applied.
void LevelCache::Add(std::span<const LevelDelta> deltas) {
    for (const LevelDelta& delta : deltas)
        Add(delta);
}

std::size_t LevelCache::Size() const {
    std::size_t n = 0;
    for (const Shard& shard : shards) {
        std::lock_guard lock(shard.mutex);
        n += shard.levels.Size();
    }
    return n;
}

} // namespace sw
