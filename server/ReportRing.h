#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sw {

// Reports this instance stored, per minute, over the last six hours: the ops
// page's reports-per-minute plot. Kept in memory only (a restart starts it
// empty; each instance counts its own).
class ReportRing {
  public:
    static constexpr std::size_t kMinutes = 360;

    // Counts `n` reports committed at `unixSeconds`.
    void Add(std::int64_t unixSeconds, std::uint64_t n = 1);

    struct Minute {
        std::int64_t start; // Unix seconds of the minute's start
        std::uint64_t reports;
    };
    // The kMinutes minutes up to and including the one of `unixSeconds`, oldest first, zeros included.
    std::vector<Minute> Last(std::int64_t unixSeconds) const;

  private:
    struct Slot {
        std::int64_t minute = -1;
        std::uint64_t reports = 0;
    };
    mutable std::mutex mutex;
    std::array<Slot, kMinutes> slots{};
};

} // namespace sw
