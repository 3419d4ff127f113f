// The in-memory totals: a whole reload after a restore may lower figures and
// drop levels, but never loses a commit that raced the reload's read.
#include "LevelCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sw::LevelCache;
using sw::LevelDelta;
using sw::LevelStats;

TEST(LevelCache, AReplacementLowersFiguresDropsMissingLevelsAndKeepsWhatWasRaisedDuringTheRead) {
    LevelCache cache;
    cache.Add(LevelDelta{1, 1, 10, 500});
    cache.Add(LevelDelta{1, 2, 3, 30});
    cache.Raise(1, 3, LevelStats{8, 80});
    const std::uint64_t beforeRead = cache.Stamp();
    // While the rows are read, the writer commits to levels 3 and 4.
    cache.Raise(1, 3, LevelStats{9, 90});
    cache.Raise(1, 4, LevelStats{1, 7});

    const std::vector<LevelDelta> restored = {{1, 1, 2, 100}, {1, 3, 5, 50}, {1, 5, 4, 40}};
    cache.Replace(restored, beforeRead);

    struct Case {
        int level;
        std::int64_t count, sum;
    };
    const Case cases[] = {
        {1, 2, 100}, // lowered to the restored figure
        {2, 0, 0},   // not in the restored table: gone
        {3, 9, 90},  // raised during the read, above the rows: kept
        {4, 1, 7},   // committed during the read, not yet in the rows: kept
        {5, 4, 40},  // only in the restored table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const LevelStats got = cache.Get(1, c.level);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.sum, c.sum);
    }

    // Raised during the read but the rows are newer: the rows win.
    const std::uint64_t again = cache.Stamp();
    cache.Raise(1, 5, LevelStats{6, 60});
    const std::vector<LevelDelta> newer = {{1, 5, 7, 70}};
    cache.Replace(newer, again);
    EXPECT_EQ(cache.Get(1, 5).count, 7);
    EXPECT_EQ(cache.Get(1, 1).count, 0);
}

} // namespace
