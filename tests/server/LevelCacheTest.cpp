// The in-memory totals: a whole reload after a restore may lower figures and
// drop levels, but never loses a commit that raced the reload's read.
#include "LevelCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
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

TEST(LevelCache, EveryLevelOfAGrowingTableIsFoundWithItsOwnFigures) {
    // 200 packs of 60 levels: each shard's table grows several times, and
    // neighbouring keys land in one probe run as often as not.
    LevelCache cache;
    const auto countOf = [](int pack, int level) { return std::int64_t{pack} * 1000 + level; };
    for (int round = 0; round < 2; ++round) // the second round finds every level already held
        for (int pack = 1; pack <= 200; ++pack)
            for (int level = 1; level <= 60; ++level)
                cache.Add(LevelDelta{pack, level, countOf(pack, level), round});
    // The key no level can have is taken by no table.
    cache.Add(LevelDelta{-1, -1, 5, 5});
    EXPECT_EQ(cache.Get(-1, -1).count, 0);

    EXPECT_EQ(cache.Size(), 12000u);
    std::vector<LevelDelta> all = cache.All();
    ASSERT_EQ(all.size(), 12000u);
    std::sort(all.begin(), all.end(), [](const LevelDelta& a, const LevelDelta& b) {
        return a.pack != b.pack ? a.pack < b.pack : a.level < b.level;
    });
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int pack = static_cast<int>(i / 60) + 1, level = static_cast<int>(i % 60) + 1;
        ASSERT_EQ(all[i].pack, pack);
        ASSERT_EQ(all[i].level, level);
        ASSERT_EQ(all[i].count, 2 * countOf(pack, level));
        ASSERT_EQ(all[i].sum, 1);
        ASSERT_EQ(cache.Get(pack, level).count, 2 * countOf(pack, level));
    }
    for (const auto& [pack, level] : {std::pair{0, 1}, {1, 0}, {1, 61}, {201, 1}})
        EXPECT_EQ(cache.Get(pack, level).count, 0) << pack << "/" << level;

    // A replacement of a few levels leaves only those.
    const std::vector<LevelDelta> few = {{7, 7, 3, 30}, {300, 1, 1, 9}};
    cache.Replace(few, cache.Stamp());
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Get(7, 7).count, 3);
    EXPECT_EQ(cache.Get(300, 1).sum, 9);
    EXPECT_EQ(cache.Get(7, 8).count, 0);
}

} // namespace
