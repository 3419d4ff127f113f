// The one-letter and whole-word hints, their price, their storage and their replay.

#include "level/LevelScene.h"

#include <gtest/gtest.h>

#include <map>

namespace sw {
namespace {

using test::LevelScene;

// Exercises the two kinds of hint through what they leave behind: the answer row, the letter pool,
// the coins, the sounds and the stored level entry. A test opens a level, spells letters into the
// row, asks for a hint and then steps frames so that the delayed word check can run. The fixture
// makes X the extra letter and gives 1000 coins, so a leftover tile can't be taken for a letter of
// CAT or KOT and money runs short just where a test lowers it. Replay comes after the level is
// opened, because opening starts with no slots fixed.
class HintTest : public LevelScene {
  protected:
    void SetUp() override {
        Build();
        level->alphabetFile = "X\nX";
        engine.Prefs().SetInt("coins", 1000);
    }
    // Gives the index of the tile in the slot; a negative value means the slot is empty, which
    // LabelIn turns into an empty label.
    int TileIn(int slot) { return level->AnswerIDs()[static_cast<size_t>(slot)]; }
    std::string LabelIn(int slot) {
        const int t = TileIn(slot);
        return t < 0 ? "" : level->LettersChar()[static_cast<size_t>(t)];
    }
    // Labels of the tiles still in the pool, counted.
    std::map<std::string, int> Pool() {
        // Tiles are counted by label because the pool holds several with the same letter. A label
        // with no free tile gets no entry, so whole maps can be compared, and reading a missing
        // one with [] gives 0.
        std::map<std::string, int> out;
        for (int i = 0; i < level->PoolSize(); ++i)
            if (level->ActiveLetters()[static_cast<size_t>(i)] == 1)
                ++out[level->LettersChar()[static_cast<size_t>(i)]];
        return out;
    }
};

TEST_F(HintTest, OneLetterHintCases) {
    struct Case {
        const char* what;
        std::vector<std::string> placed; // spelled before the hint
        int removeSlot;                  // emptied before the hint, or -1
        std::vector<std::string> slotsAfter;
        int xInPool; // X tiles in the pool afterwards (7 extras, minus those placed)
    };
    // Row four, traced: A and C are spelled into slots 0 and 1. The hint wants C in slot 0, so A
    // goes back to the pool and C moves over from slot 1, leaving C and two empty slots. The X
    // count is 7 in each row, since an X that was placed sits in slot 0 and is sent back.
    const Case cases[] = {
        {"empty row", {}, -1, {"C", "", ""}, 7},
        {"wrong letter in the slot goes back", {"X"}, -1, {"C", "", ""}, 7},
        {"right letter already there is only fixed", {"C"}, -1, {"C", "", ""}, 7},
        {"right letter in a later slot moves over, the wrong one returns", {"A", "C"}, -1, {"C", "", ""}, 7},
        {"right letter in a later slot moves into the empty one", {"A", "C"}, 0, {"C", "", ""}, 7},
        {"later letters stay", {"X", "A"}, -1, {"C", "A", ""}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open({"CAT"}));
        Spell(c.placed);
        if (c.removeSlot >= 0) level->RemoveLetter(c.removeSlot);
        // When C already stands in slot 0, its tile is remembered so the test can tell that the
        // hint fixed that same tile rather than swapping in another; -1 skips the check.
        const int cTile = c.placed.size() > 0 && c.placed[0] == "C" ? TileIn(0) : -1;
        const int coins = Coins();
        const int clicks = CountPlayed("click");
        hints->HintOneLetter();
        EXPECT_EQ(LabelIn(0), "C");
        if (cTile >= 0) {
            EXPECT_EQ(TileIn(0), cTile);
        }
        EXPECT_EQ(Face(0).Text()->text, "C");
        EXPECT_TRUE(Green(0));
        EXPECT_EQ(level->HintLetters(), 1);
        // A letter costs 30 coins even when it was already in place and only had to be fixed. The
        // label must show the new sum at once, without a frame in between.
        EXPECT_EQ(Coins(), coins - 30);
        EXPECT_EQ(moneyText->Text()->text, std::to_string(coins - 30));
        EXPECT_EQ(CountPlayed("click"), clicks + 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(LabelIn(i), c.slotsAfter[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(Pool()["X"], c.xInPool);
        EXPECT_EQ(Pool()["C"], 0);
        EXPECT_EQ(Entry().hint1Count, 1);
        // Every tile is either in the pool or in exactly one slot.
        for (int i = 0; i < level->PoolSize(); ++i) {
            // A tile has one home: the pool flag is 1 when it is free, and the count over the
            // slots is 1 when it is placed. A sum of 2 would be a duplicated tile, 0 a lost one.
            const auto n = std::count(level->AnswerIDs().begin(), level->AnswerIDs().end(), i);
            EXPECT_EQ(n + level->ActiveLetters()[static_cast<size_t>(i)], 1) << "tile " << i;
        }
        Step(20, kDt); // any word check ends
    }
}

TEST_F(HintTest, HintsFixSlotsInTurnAndTheLastOneStartsTheCheck) {
    ASSERT_TRUE(Open({"CAT"}));
    hints->HintOneLetter();
    hints->HintOneLetter();
    EXPECT_TRUE(Green(0));
    EXPECT_TRUE(Green(1));
    EXPECT_EQ(LabelIn(1), "A");
    EXPECT_EQ(Entry().hint1Count, 2);
    // Hinted slots cannot be emptied: a tap only clicks, the clear control stays silent.
    const int clicks = CountPlayed("click");
    // Both ways of emptying are tried on fixed slots 0 and 1, with the third slot still empty so
    // that no check is running to block them.
    level->RemoveLetter(0);
    EXPECT_EQ(CountPlayed("click"), clicks + 1);
    level->RemoveAllLetters();
    EXPECT_EQ(CountPlayed("click"), clicks + 1);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0, 1}));

    // The third hint fills the row, and a full row starts the check just as a spelled one does.
    // Four frames later the word is accepted and the level number goes from 0 to 1.
    hints->HintOneLetter();
    EXPECT_EQ(level->HintLetters(), 3);
    EXPECT_TRUE(level->CheckRunning());
    Step(4, kDt);
    EXPECT_FALSE(level->CanPress());
    EXPECT_EQ(level->Level(), 1);
    // Nothing is left to hint: no coins taken.
    const int coins = Coins();
    hints->HintOneLetter();
    EXPECT_EQ(Coins(), coins);
}

TEST_F(HintTest, OneLetterHintIsRefusedSilentlyDuringTheCheck) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"X", "X", "T"});
    const int coins = Coins();
    const size_t sounds = Played().size();
    // A wrong row is marked after 4 frames and cleared after 7 more, 11 in all. The hint is asked
    // for before each step, so the eleventh request still meets the full row and is refused; after
    // the loop the row is free and the same call works.
    for (int frame = 0; frame < 11; ++frame) {
        hints->HintOneLetter();
        Step(1, kDt);
    }
    EXPECT_EQ(Coins(), coins);
    EXPECT_EQ(level->HintLetters(), 0);
    EXPECT_EQ(Played().size(), sounds + 2); // the error and the clear's one click
    hints->HintOneLetter();
    EXPECT_EQ(level->HintLetters(), 1);
}

TEST_F(HintTest, MistakesAfterAHintLeaveTheHintedSlot) {
    ASSERT_TRUE(Open({"CAT"}));
    hints->HintOneLetter();
    // The spelled letters take the free slots after the fixed C, giving C X X. The marks and the
    // clearing must then pass over slot 0.
    Spell({"X", "X"});
    Step(4, kDt);
    EXPECT_EQ(MarkedSlots(), (std::vector<int>{1, 2}));
    Step(7, kDt);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0}));
    EXPECT_TRUE(Green(0));
}

TEST_F(HintTest, CoinsBelowThePriceOpenTheCoinsPanelAndChangeNothing) {
    struct Case {
        int coins;
        bool wordHint;
        bool works;
    };
    // Each price is tried one coin short and exact: 29 and 30 for a letter, 59 and 60 for the
    // word. An exact sum is enough and leaves 0.
    for (const Case c :
         {Case{29, false, false}, Case{30, false, true}, Case{59, true, false}, Case{60, true, true}}) {
        SCOPED_TRACE(c.coins);
        engine.Prefs().SetInt("coins", c.coins);
        // An earlier case may have opened the panel, which would hide whether this one did.
        buyCoinsPanel->SetActive(false);
        ASSERT_TRUE(Open({"CAT"}));
        const size_t sounds = Played().size();
        const auto pool = Pool();
        c.wordHint ? hints->HintAllLetter() : hints->HintOneLetter();
        EXPECT_EQ(buyCoinsPanel->ActiveSelf(), !c.works);
        EXPECT_EQ(Coins(), c.works ? 0 : c.coins);
        EXPECT_EQ(Played().size(), sounds + (c.works ? 1 : 0));
        if (!c.works) {
            EXPECT_EQ(Pool(), pool);
            EXPECT_EQ(level->HintLetters(), 0);
            // A refused purchase must leave the word hint's button usable, so the player can come
            // back with more coins.
            EXPECT_TRUE(helperPanel->Child(1).Button()->interactable);
        }
    }
}

TEST_F(HintTest, WholeWordHintLeavesExactlyTheWordsLetters) {
    // The extras are drawn from the word's own letters as well as Q, so the pool may hold spare
    // copies of them. The hint has to remove those too and keep one tile per needed letter.
    level->alphabetFile = "C A B L E Q";
    ASSERT_TRUE(Open({"CABLE"}));
    ASSERT_EQ(level->PoolSize(), 10);
    hints->HintAllLetter();
    EXPECT_EQ(Pool(), (std::map<std::string, int>{{"A", 1}, {"B", 1}, {"C", 1}, {"E", 1}, {"L", 1}}));
    int hidden = 0;
    for (int i = 0; i < 10; ++i)
        hidden += letterPanel->Child(i).Button()->interactable ? 0 : 1;
    // Ten tiles less the five of CABLE.
    EXPECT_EQ(hidden, 5);
    EXPECT_FALSE(helperPanel->Child(1).Button()->interactable);
    EXPECT_EQ(Entry().isHint2, 1);
    EXPECT_EQ(Coins(), 1000 - 60);
    // Once per level: a second call takes nothing.
    hints->HintAllLetter();
    EXPECT_EQ(Coins(), 1000 - 60);
}

TEST_F(HintTest, WholeWordHintTakesWrongLettersOutOfTheSlotsForGood) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"A", "X"});
    // X is no letter of CAT, so it leaves slot 1 without going back to the pool. A is needed and
    // keeps its slot, which leaves C and T as the free tiles.
    hints->HintAllLetter();
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0})); // A stays, in its wrong place
    EXPECT_EQ(LabelIn(0), "A");
    EXPECT_EQ(Pool(), (std::map<std::string, int>{{"C", 1}, {"T", 1}}));
}

TEST_F(HintTest, WholeWordHintDuringTheCheckPauseCancelsIt) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"C", "A", "X"});
    // Two frames are still inside the pause before the verdict, which the other tests see after
    // four. Taking X out makes the row incomplete, so no verdict may follow: no error sound and no
    // log line in the next 20 frames.
    Step(2, kDt);
    const size_t logs = LogLines().size();
    hints->HintAllLetter();
    Step(20, kDt);
    EXPECT_EQ(CountPlayed("error"), 0);
    EXPECT_EQ(LogLines().size(), logs);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(level->CanHintLetter());
    EXPECT_FALSE(level->CheckRunning());
}

TEST_F(HintTest, StoredHintsAreReplayedOnTheSameLanguageOnly) {
    ASSERT_TRUE(Open({"KOT/CAT"}));
    hints->HintOneLetter();
    hints->HintOneLetter();
    hints->HintAllLetter();
    EXPECT_EQ(Entry().hint1Count, 2);
    EXPECT_EQ(Entry().isHint2, 1);
    EXPECT_EQ(Entry().language, 0);

    // Reopened: a fresh pool, then the replay.
    ASSERT_TRUE(Open({"KOT/CAT"}));
    EXPECT_EQ(level->HintLetters(), 0);
    // Opening alone leaves the stored hints unapplied. The replay fixes K and O again and then
    // removes the extras, so T is the one tile left free.
    hints->ReplayHints();
    EXPECT_EQ(level->HintLetters(), 2);
    EXPECT_EQ(LabelIn(0), "K");
    EXPECT_EQ(LabelIn(1), "O");
    EXPECT_TRUE(Green(0));
    EXPECT_TRUE(Green(1));
    EXPECT_EQ(Pool(), (std::map<std::string, int>{{"T", 1}}));
    EXPECT_FALSE(helperPanel->Child(1).Button()->interactable);

    // After a change of language the stored hints belong to another word: dropped, in memory.
    engine.Prefs().SetInt("language", 1);
    ASSERT_TRUE(Open({"KOT/CAT"}));
    hints->ReplayHints();
    EXPECT_EQ(level->HintLetters(), 0);
    EXPECT_TRUE(FilledSlots().empty());
    EXPECT_TRUE(helperPanel->Child(1).Button()->interactable);
    EXPECT_EQ(Entry().hint1Count, 0);
    EXPECT_EQ(Entry().isHint2, 0);
}

TEST_F(HintTest, DamagedStoredCountStopsAtTheWordsEnd) {
    ASSERT_TRUE(Open({"CAT"}));
    // The word has 3 slots, so the replay must stop at 3 and not run past the row for the other
    // 96. The filled row then goes through the normal check and solves the level.
    Entry().hint1Count = 99;
    hints->ReplayHints();
    EXPECT_EQ(level->HintLetters(), 3);
    Step(4, kDt);
    EXPECT_EQ(level->Level(), 1);
}

} // namespace
} // namespace sw
