#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sw {

// A token bucket per client (an IPv4 address or an IPv6 /64, see AddressKey): `rate` reports a second on
// average, bursts of up to `burst`. Shared by every event loop (one client's connections land on several),
// sharded so loops rarely meet on one lock. Buckets that have refilled are forgotten, so memory follows the
// clients active in the last few seconds, not every address ever seen.
class ReportRateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    ReportRateLimiter(double rate, double burst) : rate(rate), burst(burst) {}

    // Takes one token for the client at `address`; false when its bucket is empty.
    bool Allow(std::string_view address, Clock::time_point now);

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        Clock::time_point lastPurge;
    };
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kPurgeAbove = 4096;

    double rate;
    double burst;
    std::array<Shard, kShards> shards;
};

} // namespace sw
