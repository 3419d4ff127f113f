/*
 * Decides whether a client's report is let through, locking only the shard its address hashes to
 * and working out refills from the time elapsed since the bucket's last use.
 */
#include "ReportRateLimiter.h"

#include "AddressKey.h"

#include <algorithm>
#include <functional>

namespace sw {

bool ReportRateLimiter::Allow(std::string_view addressText, Clock::time_point now) {
    const std::string address = AddressKey(addressText);
    Shard& shard = shards[std::hash<std::string>{}(address) % kShards];
    std::lock_guard lock(shard.mutex);
    if (shard.buckets.size() > kPurgeAbove && now - shard.lastPurge > std::chrono::seconds(1)) {
        // A bucket that would be full again holds nothing worth keeping.
        shard.lastPurge = now;
        std::erase_if(shard.buckets, [&](const auto& entry) {
            const double seconds = std::chrono::duration<double>(now - entry.second.updated).count();
            return entry.second.tokens + seconds * rate >= burst;
        });
    }
    auto [it, added] = shard.buckets.try_emplace(address, Bucket{burst, now});
    Bucket& bucket = it->second;
    if (!added) {
        const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
        bucket.tokens = std::min(burst, bucket.tokens + seconds * rate);
        bucket.updated = now;
    }
    // A refusal takes nothing, so credit builds up: at 2 tokens a second, an emptied bucket
    // refuses after 0.25 s with 0.5 and allows after 0.5 s with 1.
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

} // namespace sw
