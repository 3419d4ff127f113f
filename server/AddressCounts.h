#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sw {

// Open connections per client key (AddressKey), over every loop, for a
// per-client cap. Sharded so loops rarely meet on one lock.
class AddressCounts {
  public:
    explicit AddressCounts(std::size_t limit) : limit(limit) {}
    // Counts one more connection for `key`; false (nothing counted) when the
    // key already holds the limit.
    bool TryAdd(const std::string& key);
    void Remove(const std::string& key);

  private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, std::size_t> open;
    };
    static constexpr std::size_t kShards = 16;
    Shard& ShardOf(const std::string& key);

    std::size_t limit;
    std::array<Shard, kShards> shards;
};

} // namespace sw
