#pragma once

#include <cstdint>

namespace sw {

// One level's running totals: how many reports, and the sum of their percents.
// The crowd figure is sum / count, so a fetch never scans reports.
struct LevelStats {
    std::int64_t count = 0;
    std::int64_t sum = 0; // of percents, 0..100 each
};

// What one committed batch adds to one level.
struct LevelDelta {
    std::int32_t pack = 0;
    std::int32_t level = 0;
    std::int64_t count = 0;
    std::int64_t sum = 0;
};

} // namespace sw
