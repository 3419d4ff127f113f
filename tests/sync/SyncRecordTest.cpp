/*
 * Checks that replicas of a player's progress can be changed apart and merged in any order without
 * losing or doubling anything, and that the record's text form and the Base64 coding read back
 * exactly. RandomMove changes one device's replica and, beside it, keeps a plain tally of coins
 * and claimed days that does not depend on merging. The random tests then merge the replicas and
 * hold the result against that tally. The remaining tests fix single rules by hand: which level,
 * setting or balance wins, and which texts are refused. The generators have fixed seeds, so the
 * moves are the same on each run.
 */
#include "sync/SyncRecord.h"
#include "sync/Base64.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace sw {
namespace {

// The record does not store the starting coins; they are passed in whenever a balance is asked
// for.
constexpr std::int64_t kStart = 30;

// One player's device: its replica of the record and the coins it saw change with its own eyes.
struct Device {
    // Earnings and spendings are kept in the record under this id, so two devices in one test must
    // not share it.
    std::string id;
    SyncRecord record;
    // Daily bonuses stay out of this tally, since a day claimed on two devices counts once;
    // claimedDays keeps them instead.
    std::int64_t gain = 0; // coins earned minus spent on this device
};

void RandomMove(Device& d, std::mt19937& rng, std::set<std::string>& claimedDays) {
    // So few packs make it likely that devices work on the same one while apart.
    const std::array<std::int32_t, 4> packs{1, 2, 101, 20};
    const std::int32_t pack = packs[rng() % packs.size()];
    switch (rng() % 6) {
    case 0: { // a level solved: the pack moves on and the reward is earned
        // The count is the one this replica knows, so two devices apart can solve the same level.
        // The merged count then moves once, but both rewards stay, as each was earned on its own
        // device.
        const std::int32_t next = d.record.Solved(pack) + 1;
        d.record.Solve(pack, next);
        const std::int64_t reward = 1 + rng() % 6;
        d.record.Earn(d.id, reward);
        d.gain += reward;
        break;
    }
    case 1: { // a stroke or a hint on the level in progress
        SyncLevel l;
        // Levels count from zero, so the number of solved levels is also the index of the one in
        // progress.
        l.level = d.record.Solved(pack);
        l.cover = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        l.hint1Count = static_cast<std::int32_t>(rng() % 3);
        l.ink = static_cast<float>(rng() % 100) / 100.0f;
        d.record.SetLevel(d.id, pack, l);
        break;
    }
    case 2: { // a hint bought, only when the balance this device sees covers it
        const std::int64_t price = rng() % 2 ? 30 : 60;
        // The check sees only this replica. Two devices can each pass it with the same coins, so
        // the merged balance may still fall below zero.
        if (d.record.Balance(kStart) >= price) {
            d.record.Spend(d.id, price);
            d.gain -= price;
        }
        break;
    }
    case 3: { // the daily bonus of one of a few days
        const std::string day = "2027-01-0" + std::to_string(1 + rng() % 5);
        // ClaimBonus refuses a day this replica already has. A replica that has not heard of it
        // may claim it again, and the set then absorbs the repeat.
        if (d.record.ClaimBonus(day)) claimedDays.insert(day);
        break;
    }
    case 4:
        d.record.SetSetting(d.id, rng() % 2 ? "language" : "sounds", static_cast<std::int32_t>(rng() % 8));
        break;
    default: { // a rewarded video
        d.record.Earn(d.id, 15);
        d.gain += 15;
        break;
    }
    }
}

TEST(SyncRecordMerge, RandomMovesOnTwoOrThreeReplicasMergedInAnyOrderReachOneStateAndKeepEveryCoin) {
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        // Even seeds run two replicas and odd seeds three.
        const int replicas = 2 + static_cast<int>(seed % 2);
        std::vector<Device> devices;
        for (int i = 0; i < replicas; ++i)
            devices.push_back({"dev" + std::to_string(i), {}, 0});
        SyncRecord server; // what the server holds: whatever was pushed last, merged by the pusher
        std::set<std::string> claimedDays;
        const int steps = 5 + static_cast<int>(rng() % 40);
        for (int s = 0; s < steps; ++s) {
            Device& d = devices[rng() % devices.size()];
            // The push replaces the server's copy, which loses nothing because the device has
            // merged that copy just before. Moving the assignment ahead of the merge would drop
            // what other devices had pushed.
            if (rng() % 3 == 0) { // a sync: pull, merge, push
                d.record.Merge(server);
                server = d.record;
            } else if (rng() % 5 == 0) { // a direct merge, as a link does
                // The pick may be the device itself, which is harmless because merging a record
                // with itself changes nothing.
                d.record.Merge(devices[rng() % devices.size()].record);
            } else {
                RandomMove(d, rng, claimedDays);
            }
        }
        // Everyone merges everyone's state, in a shuffled order, twice over.
        std::vector<SyncRecord> states;
        // Copies taken before the final merges, so each replica works from the same set of states.
        for (const auto& d : devices)
            states.push_back(d.record);
        states.push_back(server);
        std::vector<SyncRecord> finals;
        for (int r = 0; r < replicas; ++r) {
            auto order = states;
            std::shuffle(order.begin(), order.end(), rng);
            SyncRecord merged = devices[r].record;
            // The second pass hands over states already merged, as a repeated sync would; coins
            // must not be added again.
            for (int twice = 0; twice < 2; ++twice)
                for (const auto& o : order)
                    merged.Merge(o);
            finals.push_back(merged);
        }
        for (const auto& f : finals)
            ASSERT_EQ(f, finals[0]) << "seed " << seed;
        std::int64_t gains = 0;
        for (const auto& d : devices)
            gains += d.gain;
        const auto bonus = static_cast<std::int64_t>(claimedDays.size()) * SyncRecord::kDailyBonus;
        // The raw balance is compared because Balance stops at zero and would hide a debt left by
        // devices that spent the same coins.
        ASSERT_EQ(finals[0].RawBalance(kStart), kStart + gains + bonus) << "seed " << seed;
        ASSERT_EQ(finals[0].BonusDays().size(), claimedDays.size()) << "seed " << seed;
        for (const auto& d : devices)
            for (const auto& [pack, count] : d.record.SolvedPacks())
                ASSERT_GE(finals[0].Solved(pack), count) << "seed " << seed; // nothing solved is lost
        // The wire form carries the whole state.
        const auto parsed = SyncRecord::Parse(finals[0].Serialize());
        ASSERT_TRUE(parsed.has_value()) << "seed " << seed;
        ASSERT_EQ(*parsed, finals[0]) << "seed " << seed;
    }
}

TEST(SyncRecordMerge, IsCommutativeAssociativeAndIdempotentOnRandomStates) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        // The three devices never sync here, so their clocks advance separately and may reach
        // equal values. The merge must settle such ties the same way from either side.
        std::array<Device, 3> d{Device{"a", {}, 0}, Device{"b", {}, 0}, Device{"c", {}, 0}};
        std::set<std::string> days;
        for (int s = 0; s < 12; ++s)
            RandomMove(d[rng() % 3], rng, days);
        const auto& a = d[0].record;
        const auto& b = d[1].record;
        const auto& c = d[2].record;
        // The first record is taken by value, so the originals stay as they were for the next
        // comparison.
        auto merged = [](SyncRecord x, const SyncRecord& y) {
            x.Merge(y);
            return x;
        };
        ASSERT_EQ(merged(a, b), merged(b, a));
        ASSERT_EQ(merged(merged(a, b), c), merged(a, merged(b, c)));
        ASSERT_EQ(merged(a, a), a);
    }
}

TEST(SyncRecordMerge, TheLaterLevelOfAPackWinsAndAPackThatMovedOnDropsItsOldLevel) {
    SyncRecord a, b;
    SyncLevel l3;
    l3.level = 3;
    l3.hint1Count = 1;
    a.SetLevel("a", 7, l3);
    // Pushes a's clock ahead, so that a merge going by clock alone would prefer a's side over b's
    // lower one.
    for (int i = 0; i < 5; ++i)
        a.Tick("a"); // a's clock runs well ahead
    SyncLevel l4;
    l4.level = 4;
    // The pack is moved to 4 along with its level, so level 4 is the one in progress and a's level
    // 3 lies behind it.
    b.Solve(7, 4);
    b.SetLevel("b", 7, l4);
    a.Merge(b);
    ASSERT_NE(a.Level(7), nullptr);
    EXPECT_EQ(a.Level(7)->level, 4); // b's newer level, though a's stamp is later
    EXPECT_EQ(a.Solved(7), 4);

    SyncRecord c;
    // No level is set in c, only the count. That alone is enough to drop a's level 4, since 4 is
    // below the 5 solved.
    c.Solve(7, 5); // another device solved level 4 too
    a.Merge(c);
    EXPECT_EQ(a.Level(7), nullptr); // the pack's next level starts fresh
}

TEST(SyncRecordMerge, SettingsFollowTheLatestWriterAndTheBalanceShowsZeroWhileBelow) {
    SyncRecord a, b;
    a.SetSetting("a", "language", 2);
    // Merging brings b's clock up to a's, which is what makes b's next choice the later one.
    b.Merge(a);
    b.SetSetting("b", "language", 5); // b saw a's choice, so its own is later
    a.SetSetting("a", "sounds", 0);
    a.Merge(b);
    EXPECT_EQ(a.Setting("language"), 5);
    EXPECT_EQ(a.Setting("sounds"), 0);
    // A setting nobody wrote is absent, not zero, so it can be told apart from "sounds", which was
    // set to 0.
    EXPECT_EQ(a.Setting("largeTiles"), std::nullopt);

    // Both devices spent the same 60 coins while apart.
    SyncRecord x, y;
    x.Earn("x", 30);
    // y now holds the 30 coins under x's name, so the later merge does not count them a second
    // time.
    y.Merge(x);
    x.Spend("x", 60);
    y.Spend("y", 60);
    x.Merge(y);
    // 30 at the start and 30 earned, less 60 spent twice, gives -60. The debt stays in the record,
    // so the next 60 coins earned would only bring the raw balance back to zero.
    EXPECT_EQ(x.RawBalance(kStart), -60);
    EXPECT_EQ(x.Balance(kStart), 0);
}

TEST(SyncRecordParse, RefusesAnythingButAWellFormedRecord) {
    SyncRecord good;
    good.Solve(3, 2);
    good.Earn("d", 10);
    good.ClaimBonus("2027-01-01");
    SyncLevel l;
    l.cover = {1, 2, 3, 4, 5};
    good.SetLevel("d", 3, l);
    const std::string text = good.Serialize();
    // Shows first that a full record is accepted, so the refusals below cannot come from a parser
    // that turns everything down.
    ASSERT_TRUE(SyncRecord::Parse(text).has_value());

    // The objects each break one rule: another version or a version given as text, a negative
    // clock, a pack key that is no number, a negative count, coins that are negative or not a
    // pair, a bonus day that is no string, a malformed cover, ink above 1, and a setting without
    // its stamp.
    const std::vector<std::string> bad = {
        "",
        "null",
        "[]",
        text.substr(0, text.size() / 2),
        R"({"v":2,"clock":0,"solved":{},"levels":{},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":"1","clock":0,"solved":{},"levels":{},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":-1,"solved":{},"levels":{},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{"x":1},"levels":{},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{"1":-4},"levels":{},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{},"coins":{"d":[-1,0]},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{},"coins":{"d":[1]},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{},"coins":{},"bonusDays":[3],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{"1":{"level":0,"cover":"A===","hint1":0,"hint2":0,"lang":0,"ink":1,"at":[1,"d"]}},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{"1":{"level":0,"cover":"","hint1":0,"hint2":0,"lang":0,"ink":2,"at":[1,"d"]}},"coins":{},"bonusDays":[],"settings":{}})",
        R"({"v":1,"clock":0,"solved":{},"levels":{},"coins":{},"bonusDays":[],"settings":{"sounds":{"value":1}}})",
    };
    for (const auto& t : bad)
        EXPECT_FALSE(SyncRecord::Parse(t).has_value()) << t;
}

TEST(SyncRecordParse, ANewerClockInARecordKeepsLocalStampsAboveIt) {
    SyncRecord far;
    for (int i = 0; i < 100; ++i)
        far.Tick("far");
    far.SetSetting("far", "language", 1);
    // Parsing must carry over the clock, here past 100 ticks. If near started again from zero, its
    // choice of 3 would be stamped earlier than far's 1 and lose the merge.
    auto near = *SyncRecord::Parse(far.Serialize());
    near.SetSetting("near", "language", 3);
    far.Merge(near);
    EXPECT_EQ(far.Setting("language"), 3);
}

TEST(Base64, RoundTripsEveryLengthAndRefusesNonCanonicalText) {
    std::mt19937 rng(3);
    // Lengths from 0 to 39 take in each remainder of division by three, and so endings with no,
    // one and two padding signs.
    for (std::size_t n = 0; n < 40; ++n) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        const auto text = Base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
    // Four bytes are one full group and one byte over: "foo" gives "Zm9v", and the last "b" gives
    // "Yg" with two padding signs.
    EXPECT_EQ(Base64Encode(std::vector<std::uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg==");
    // These are a missing padding sign, unused bits that are not zero ("Yh" where "Yg" stands for
    // the same byte), padding in the middle, a space, a letter after padding, and padding alone.
    // With one accepted text per byte string, equal covers have equal text.
    for (const char* t : {"Zm9vYg=", "Zm9vYh==", "Zm=vYg==", "Zm9v Yg==", "Zg=a", "===="})
        EXPECT_FALSE(Base64Decode(t).has_value()) << t;
}

} // namespace
} // namespace sw
