/*
 * Counts reports in a ring of slots stamped with their minute, so a read can tell a stale slot
 * from a current one without a clearing pass.
 */
#include "ReportRing.h"

namespace sw {

namespace {
std::int64_t MinuteOf(std::int64_t unixSeconds) {
    return unixSeconds >= 0 ? unixSeconds / 60 : 0;
}
} // namespace

void ReportRing::Add(std::int64_t unixSeconds, std::uint64_t n) {
    const std::int64_t minute = MinuteOf(unixSeconds);
    std::lock_guard lock(mutex);
    // Minutes 360 apart share a slot: 365 and 725 both land in slot 5.
    Slot& slot = slots[static_cast<std::size_t>(minute) % kMinutes];
    if (slot.minute != minute) slot = Slot{minute, 0}; // a minute six hours old gives its place
    slot.reports += n;
}

std::vector<ReportRing::Minute> ReportRing::Last(std::int64_t unixSeconds) const {
    const std::int64_t now = MinuteOf(unixSeconds);
    std::vector<Minute> out;
    out.reserve(kMinutes);
    std::lock_guard lock(mutex);
    for (std::int64_t m = now - static_cast<std::int64_t>(kMinutes) + 1; m <= now; ++m) {
        // With now at 10, m starts at -349: the index is clamped to 0, and the count comes out as
        // zero.
        const Slot& slot = slots[static_cast<std::size_t>(m < 0 ? 0 : m) % kMinutes];
        out.push_back(Minute{m * 60, m >= 0 && slot.minute == m ? slot.reports : 0});
    }
    return out;
}

} // namespace sw
