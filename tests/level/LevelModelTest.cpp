// The answer row and the pool as plain values, and the word rule, without a scene.

#include "level/LevelModel.h"
#include "level/DealSource.h"
#include "level/WordRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace sw {
namespace {

using Change = LevelModel::Change;
using Step = LevelModel::Step;
using Letters = std::vector<std::string>;

// The labels in the slots, "" for an empty one.
Letters Row(const LevelModel& m) {
    Letters out;
    for (int i = 0; i < m.Length(); ++i)
        out.push_back(m.SlotLabel(i));
    return out;
}

// The labels of the tiles in the pool, counted.
std::map<std::string, int> Pool(const LevelModel& m) {
    std::map<std::string, int> out;
    for (int i = 0; i < m.PoolSize(); ++i)
        if (m.ActiveLetters()[static_cast<size_t>(i)] == 1) ++out[m.Labels()[static_cast<size_t>(i)]];
    return out;
}

// No tile is in two places: at most one slot, and never a slot and the pool at once.
void ExpectEachTileOnce(const LevelModel& m) {
    for (int t = 0; t < m.PoolSize(); ++t) {
        const auto inSlots = std::count(m.AnswerIDs().begin(), m.AnswerIDs().end(), t);
        EXPECT_LE(inSlots + m.ActiveLetters()[static_cast<size_t>(t)], 1) << "tile " << t;
    }
}

int TileOf(const LevelModel& m, const std::string& label) {
    for (int i = 0; i < m.PoolSize(); ++i)
        if (m.Labels()[static_cast<size_t>(i)] == label && m.ActiveLetters()[static_cast<size_t>(i)] == 1)
            return i;
    return -1;
}

void Spell(LevelModel& m, const Letters& letters) {
    for (const std::string& l : letters) {
        const int t = TileOf(m, l);
        ASSERT_GE(t, 0) << l;
        m.Place(t);
    }
}

// CAT over a pool of C A T and seven X, in this tile order.
LevelModel Cat() {
    return LevelModel({"C", "A", "T"}, {"X", "T", "X", "A", "X", "C", "X", "X", "X", "X"});
}

TEST(LevelModelTest, PlaceAndRemoveReportWhatTheyChanged) {
    LevelModel m = Cat();
    auto placed = m.Place(5); // C
    EXPECT_EQ(placed.steps, (std::vector<Step>{{Change::SlotFilled, 0}, {Change::TileOut, 5}}));
    EXPECT_FALSE(placed.emptied);
    EXPECT_TRUE(m.Place(5).steps.empty()) << "a placed tile is not in the pool";
    EXPECT_TRUE(m.Place(-1).steps.empty());
    EXPECT_TRUE(m.Place(10).steps.empty());
    m.Place(0);
    EXPECT_EQ(Row(m), (Letters{"C", "X", ""}));

    auto removed = m.Remove(0);
    EXPECT_EQ(removed.steps, (std::vector<Step>{{Change::TileBack, 5}, {Change::SlotEmptied, 0}}));
    EXPECT_TRUE(removed.emptied);
    EXPECT_TRUE(m.Remove(0).steps.empty()) << "an empty slot";
    EXPECT_TRUE(m.Remove(3).steps.empty()) << "beyond the word";
    // The next tile fills the first empty slot, not the end of the row.
    m.Place(1);
    EXPECT_EQ(Row(m), (Letters{"T", "X", ""}));
    m.Place(3);
    EXPECT_TRUE(m.Full());
    EXPECT_TRUE(m.Place(2).steps.empty()) << "a full row takes no tile";
    ExpectEachTileOnce(m);

    auto all = m.RemoveAll();
    EXPECT_TRUE(all.emptied);
    EXPECT_EQ(Row(m), (Letters{"", "", ""}));
    EXPECT_EQ(Pool(m).at("X"), 7);
    EXPECT_FALSE(m.RemoveAll().emptied);
}

TEST(LevelModelTest, AnswerAndMistakes) {
    struct Case {
        Letters spelled;
        std::string answer;
        std::vector<int> mistakes;
    };
    for (const Case& c : {
             Case{{"C", "A", "T"}, "CAT", {}}, Case{{"C", "A", "X"}, "CAX", {2}},
             Case{{"T", "A", "C"}, "TAC", {0, 2}}, Case{{"X", "X", "X"}, "XXX", {0, 1, 2}},
             Case{{"C", "A"}, "CA", {2}}, // an empty slot counts against the word
         }) {
        SCOPED_TRACE(c.answer);
        LevelModel m = Cat();
        Spell(m, c.spelled);
        EXPECT_EQ(m.Full(), c.spelled.size() == 3);
        EXPECT_EQ(m.Answer(), c.answer);
        EXPECT_EQ(m.Mistakes(), c.mistakes);
    }
}

TEST(LevelModelTest, OneLetterHintCases) {
    // Cat()'s tiles: X0 T1 X2 A3 X4 C5 X6..X9; spelling takes the first pool tile of each letter.
    struct Case {
        const char* what;
        Letters spelled;
        int removeSlot; // emptied before the hint, or -1
        Letters rowAfter;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"empty row: the pool's C", {}, -1, {"C", "", ""}, {{Change::SlotFilled, 0}, {Change::TileOut, 5}}},
        {"a wrong letter in the slot goes back",
         {"X"},
         -1,
         {"C", "", ""},
         {{Change::TileBack, 0}, {Change::SlotRetext, 0}, {Change::TileOut, 5}}},
        {"the right letter already there is only fixed", {"C"}, -1, {"C", "", ""}, {}},
        {"the right letter in a later slot moves over, the wrong one returns",
         {"A", "C"},
         -1,
         {"C", "", ""},
         {{Change::SlotEmptied, 1}, {Change::SlotFilled, 0}, {Change::TileBack, 3}}},
        {"the right letter in a later slot moves into the empty one",
         {"A", "C"},
         0,
         {"C", "", ""},
         {{Change::SlotEmptied, 1}, {Change::SlotFilled, 0}}},
        {"later letters stay",
         {"X", "A"},
         -1,
         {"C", "A", ""},
         {{Change::TileBack, 0}, {Change::SlotRetext, 0}, {Change::TileOut, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelModel m = Cat();
        Spell(m, c.spelled);
        if (c.removeSlot >= 0) m.Remove(c.removeSlot);
        const auto changes = m.HintOneLetter();
        EXPECT_EQ(changes.steps, c.steps);
        EXPECT_FALSE(changes.emptied);
        EXPECT_EQ(changes.fixedSlot, 0);
        EXPECT_EQ(m.HintLetters(), 1);
        EXPECT_EQ(Row(m), c.rowAfter);
        EXPECT_EQ(Pool(m)["X"], 7);
        EXPECT_EQ(Pool(m)["C"], 0);
        ExpectEachTileOnce(m);
        // A fixed slot stays: neither a removal nor the clear control empties it.
        EXPECT_TRUE(m.Remove(0).steps.empty());
        m.RemoveAll();
        EXPECT_EQ(m.SlotLabel(0), "C");
    }
}

TEST(LevelModelTest, HintsFixSlotsInTurnUntilTheWordIsDone) {
    LevelModel m = Cat();
    Spell(m, {"T", "A", "C"});
    // The wrong T goes back, the C moves over from the last slot, which empties.
    auto first = m.HintOneLetter();
    EXPECT_EQ(first.steps,
              (std::vector<Step>{{Change::SlotEmptied, 2}, {Change::SlotFilled, 0}, {Change::TileBack, 1}}));
    EXPECT_EQ(Row(m), (Letters{"C", "A", ""}));
    EXPECT_EQ(m.HintOneLetter().fixedSlot, 1);
    EXPECT_EQ(m.HintOneLetter().fixedSlot, 2);
    EXPECT_TRUE(m.Full());
    EXPECT_TRUE(m.Mistakes().empty());
    const auto none = m.HintOneLetter();
    EXPECT_EQ(none.fixedSlot, -1);
    EXPECT_TRUE(none.steps.empty());
    EXPECT_EQ(m.HintLetters(), 3);
}

TEST(LevelModelTest, HintWithoutATileOfTheLetterChangesNothing) {
    // A level built against the rules (no tile carries the word's first letter) is left as it is.
    LevelModel m({"C", "A"}, {"A", "X", "X", "X"});
    const auto changes = m.HintOneLetter();
    EXPECT_EQ(changes.fixedSlot, -1);
    EXPECT_TRUE(changes.steps.empty());
    EXPECT_EQ(m.HintLetters(), 0);
}

TEST(LevelModelTest, KeepWordLettersLeavesEachLetterAsOftenAsTheWordHasIt) {
    // BOB: the second O in a slot and the spare B tiles leave play; a right letter in a wrong slot stays.
    LevelModel m({"B", "O", "B"}, {"B", "O", "B", "O", "B", "B", "X", "X", "X", "X"});
    m.Place(3); // O into slot 0
    m.Place(1); // O into slot 1: one O too many
    const auto changes = m.KeepWordLetters();
    EXPECT_TRUE(changes.emptied);
    EXPECT_EQ(Row(m), (Letters{"O", "", ""}));
    EXPECT_EQ(Pool(m), (std::map<std::string, int>{{"B", 2}}));
    // Out of play, not back in the pool: tile 1 is nowhere now.
    EXPECT_EQ(m.ActiveLetters()[1], 0);
    EXPECT_EQ(std::count(m.AnswerIDs().begin(), m.AnswerIDs().end(), 1), 0);
    ExpectEachTileOnce(m);
    // What is left still spells the word, once the O is moved.
    m.Remove(0);
    Spell(m, {"B", "O", "B"});
    EXPECT_TRUE(m.Mistakes().empty());
}

TEST(LevelModelTest, DealPutsEveryLetterOfTheWordOnATileAndFillsFromTheAlphabet) {
    DealSource random(7);
    for (const Letters& word :
         {Letters{"C", "A", "T"}, Letters{"A", "A", "A", "A", "A", "A", "A", "A"}, Letters(16, "Z")}) {
        const int pool = WordRule::PoolSizeFor(static_cast<int>(word.size()));
        const Letters labels = LevelModel::Deal(word, {"Q", "R"}, pool, random);
        ASSERT_EQ(static_cast<int>(labels.size()), pool);
        std::map<std::string, int> need, have;
        for (const auto& l : word)
            ++need[l];
        for (const auto& l : labels) {
            ++have[l];
            EXPECT_FALSE(l.empty());
        }
        for (const auto& [letter, n] : need)
            EXPECT_GE(have[letter], n) << letter;
        EXPECT_EQ(have["Q"] + have["R"] + static_cast<int>(word.size()), pool);
    }
}

TEST(DealSourceTest, TheSameSeedDrawsTheSameAndEveryValueOfTheRangeComesUp) {
    DealSource a(DealSource::SeedFor(1, 0, 1)), b(DealSource::SeedFor(1, 0, 1));
    std::vector<int> seen(10);
    for (int k = 0; k < 1000; ++k) {
        const int v = a.Below(10);
        ASSERT_EQ(v, b.Below(10));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++seen[static_cast<size_t>(v)];
    }
    for (int n : seen)
        EXPECT_GT(n, 60); // about 100 each
    EXPECT_EQ(a.Below(0), 0);
    EXPECT_EQ(a.Below(1), 0);
}

TEST(DealSourceTest, EachPackLevelAndLanguageHasASeedOfItsOwn) {
    const std::uint64_t s = DealSource::SeedFor(1, 0, 1);
    for (std::uint64_t other :
         {DealSource::SeedFor(2, 0, 1), DealSource::SeedFor(1, 1, 1), DealSource::SeedFor(1, 0, 0),
          DealSource::SeedFor(101, 0, 1), DealSource::SeedFor(0, 1, 1)})
        EXPECT_NE(s, other);
    EXPECT_EQ(s, DealSource::SeedFor(1, 0, 1));
}

TEST(DealSourceTest, ADealIsTheSameOnEveryBuild) {
    // The deal is the draws of this file's own generator, not of a standard library's distribution,
    // so a level shows the same pool on the desktop and in the browser. Changing the generator or the
    // seed re-deals every level for every player: these pools pin it.
    const Letters abc = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    DealSource first(DealSource::SeedFor(1, 0, 1));
    DealSource second(DealSource::SeedFor(3, 4, 5));
    std::string one, two;
    for (const auto& l : LevelModel::Deal({"D", "O", "G"}, abc, 10, first))
        one += l;
    for (const auto& l : LevelModel::Deal({"S", "H", "I", "P", "S"}, abc, 10, second))
        two += l;
    EXPECT_EQ(one, "JYOHDMTGJX"); // a separate implementation of the generator in Python agrees
    EXPECT_EQ(two, "SIPSIEHWGS");
}

TEST(WordRuleTest, WhichWordsPlay) {
    struct Case {
        const char* word;
        WordFault fault;
        size_t letters;
    };
    const Case cases[] = {
        {"CAT", WordFault::None, 3},
        {"ЁЖИК", WordFault::None, 4},
        {"ABCDEFGHIJKLMNOP", WordFault::None, 16},
        {"ABCDEFGHIJKLMNOPQ", WordFault::TooLong, 17},
        {"", WordFault::Empty, 0},
        {"\xC0\xAF", WordFault::NotUtf8, 0},            // overlong "/"
        {"\xED\xA0\x80", WordFault::NotUtf8, 0},        // a surrogate
        {"CA\xC3", WordFault::NotUtf8, 0},              // cut short
        {"A\xF0\x9F\x98\x80", WordFault::BeyondBmp, 2}, // a letter of two UTF-16 units
        {"A\tB", WordFault::ControlChar, 3},
        {"AB\x7f", WordFault::ControlChar, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.word)));
        Letters letters{"stale"};
        EXPECT_EQ(WordRule::Check(c.word, letters), c.fault);
        EXPECT_EQ(letters.size(), c.letters);
    }
}

TEST(WordRuleTest, PoolSizes) {
    const std::pair<int, int> cases[] = {{1, 10}, {5, 10}, {6, 12}, {7, 14}, {8, 16}, {16, 16}};
    for (const auto& [n, pool] : cases)
        EXPECT_EQ(WordRule::PoolSizeFor(n), pool) << n;
}

} // namespace
} // namespace sw
