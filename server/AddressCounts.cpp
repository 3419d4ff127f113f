/*
 * Counts live in sixteen separately locked maps; a key's hash picks its map, so adding and
 * removing the same key meet on one mutex.
 */
#include "AddressCounts.h"

#include <functional>

namespace sw {

AddressCounts::Shard& AddressCounts::ShardOf(const std::string& key) {
    return shards[std::hash<std::string>{}(key) % kShards];
}

bool AddressCounts::TryAdd(const std::string& key) {
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    std::size_t& n = shard.open[key];
    if (n >= limit) return false;
    ++n;
    return true;
}

void AddressCounts::Remove(const std::string& key) {
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    const auto it = shard.open.find(key);
    // An uncounted key is left alone; decrementing zero would wrap the unsigned count.
    if (it == shard.open.end()) return;
    if (--it->second == 0) shard.open.erase(it); // memory follows the clients connected now
}

} // namespace sw
