#pragma once

#include "LevelStats.h"

#include <cstdint>
#include <optional>

namespace sw {

// Answers fetches. One reader per event-loop thread; a reader is used by one
// thread only, so it may hold a database connection of its own.
class StatsReader {
  public:
    virtual ~StatsReader() = default;
    // The level's committed totals (zeros for a level nobody reported);
    // empty when the store cannot be reached (already logged).
    virtual std::optional<LevelStats> Fetch(std::int32_t pack, std::int32_t level) = 0;
};

} // namespace sw
