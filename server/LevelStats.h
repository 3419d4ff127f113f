#pragma once

#include <array>
#include <cstdint>

namespace sw {

// Reports are also counted in ten bands of ink left: 0-9 %, 10-19 %, ...,
// 90-100 % (100 joins the last band), for the level end's histogram.
inline constexpr std::size_t kInkBands = 10;
using InkBands = std::array<std::int64_t, kInkBands>;

constexpr std::size_t InkBand(std::int64_t percent) {
    return percent <= 0 ? 0 : percent >= 90 ? kInkBands - 1 : static_cast<std::size_t>(percent / 10);
}

// One level's running totals: how many reports, and the sum of their percents.
// The crowd figure is sum / count, so a fetch never scans reports.
struct LevelStats {
    std::int64_t count = 0;
    std::int64_t sum = 0; // of percents, 0..100 each
    // Reports per band. Reports stored before the bands were kept are in
    // `count` but in no band, so the bands may add up to less.
    InkBands bands{};
};

// What one committed batch adds to one level (or, read back, its totals).
struct LevelDelta {
    std::int32_t pack = 0;
    std::int32_t level = 0;
    std::int64_t count = 0;
    std::int64_t sum = 0;
    InkBands bands{};
};

// Adds a batch's figures for one level to `to`: that level's totals, or
// another delta of the same level.
template <class Figures> constexpr void AddFigures(Figures& to, const LevelDelta& d) {
    to.count += d.count;
    to.sum += d.sum;
    for (std::size_t b = 0; b < kInkBands; ++b)
        to.bands[b] += d.bands[b];
}

// The one order rows are written and listed in: by pack, then level.
constexpr bool LevelOrder(const LevelDelta& a, const LevelDelta& b) {
    return a.pack != b.pack ? a.pack < b.pack : a.level < b.level;
}

// One number per level, for maps keyed by level.
constexpr std::uint64_t LevelKey(std::int32_t pack, std::int32_t level) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pack)) << 32) |
           static_cast<std::uint32_t>(level);
}

} // namespace sw
