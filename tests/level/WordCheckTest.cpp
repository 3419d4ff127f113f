// Letter entry, removal and the word check, frame by frame at 1/16 s (exact in float sums):
// the check decides 4 frames after the last slot is filled (t = 0.25 >= 0.2) and takes wrong
// letters back 7 frames after that (t = 0.4375 >= 0.4).

#include "level/LevelScene.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

using test::LevelScene;

class WordCheckTest : public LevelScene {
  protected:
    void SetUp() override {
        Build();
        level->alphabetFile = "X"; // every extra tile is an X, so wrong letters are always at hand
    }
    const std::vector<std::string> cat{"C", "A", "T"};
};

TEST_F(WordCheckTest, TapOnATilePlacesItInTheFirstEmptySlotAndClicks) {
    ASSERT_TRUE(Open({"CAT"}));
    const int a = TileFor("A");
    LayoutTree();
    EXPECT_EQ(Tap(letterPanel->Child(a), kDt), "letter:" + std::to_string(a));
    EXPECT_EQ(level->AnswerIDs(), (std::vector<int>{a, -1, -1}));
    EXPECT_EQ(Face(0).Text()->text, "A");
    EXPECT_EQ(level->ActiveLetters()[static_cast<size_t>(a)], 0);
    EXPECT_FALSE(letterPanel->Child(a).Button()->interactable);
    EXPECT_TRUE(Slot(0).Button()->interactable);
    EXPECT_EQ(Played(), (std::vector<std::string>{"click"}));

    // A tap on the filled slot sends the tile back; the slot's text stays, its face shrinks.
    Step(4, kDt);
    EXPECT_EQ(Tap(Slot(0), kDt), "slot:0");
    EXPECT_EQ(level->AnswerIDs(), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(level->ActiveLetters()[static_cast<size_t>(a)], 1);
    EXPECT_TRUE(letterPanel->Child(a).Button()->interactable);
    EXPECT_EQ(Face(0).Text()->text, "A");
    EXPECT_EQ(CountPlayed("click"), 2);
}

TEST_F(WordCheckTest, CyrillicWordSpelledByTapsEndsTheLevel) {
    level->alphabetFile = "А Б В";
    ASSERT_TRUE(Open({"ЁЖИК"}));
    for (const char* l : {"Ё", "Ж", "И", "К"}) {
        LayoutTree();
        Tap(letterPanel->Child(TileFor(l)), kDt);
    }
    Step(4, kDt);
    EXPECT_EQ(level->AnswerWord(), "ЁЖИК");
    EXPECT_FALSE(level->CanPress());
    EXPECT_EQ(level->Level(), 1);
}

TEST_F(WordCheckTest, RightWordEndsTheLevelAfterThePauseNotAtOnce) {
    struct Case {
        float dt;
        int framesToDecision; // first resume with t >= 0.2, counting the fill's frame as 0
    };
    for (const Case c : {Case{1.0f / 16, 4}, Case{1.0f / 64, 13}, Case{1.0f / 32, 7}, Case{0.25f, 1}}) {
        SCOPED_TRACE(c.dt);
        ASSERT_TRUE(Open({"CAT"}));
        Step(1, c.dt); // the fill's frame time is c.dt
        Spell(cat);
        EXPECT_FALSE(level->CanHintLetter());
        EXPECT_TRUE(level->CanCheckWord());
        Step(c.framesToDecision - 1, c.dt);
        EXPECT_TRUE(level->CanPress());
        const int level0 = level->Level();
        Step(1, c.dt);
        EXPECT_FALSE(level->CanPress());
        EXPECT_EQ(level->Level(), level0 + 1);
        EXPECT_EQ(level->AnswerWord(), "CAT");
        EXPECT_TRUE(level->CanHintLetter());
        EXPECT_EQ(CountPlayed("error"), 0);
    }
}

TEST_F(WordCheckTest, RemovalDuringThePauseCancelsTheCheckSilently) {
    // Removed 1, 2 and 3 frames after the fill; the last just before the step that ends the pause.
    for (int after : {1, 2, 3}) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(Open({"CAT"}));
        Spell({"C", "A", "X"});
        Step(after, kDt);
        const size_t logs = LogLines().size();
        level->RemoveLetter(1);
        Step(1, kDt);
        EXPECT_TRUE(level->CanHintLetter());
        EXPECT_FALSE(level->CheckRunning());
        Step(20, kDt);
        EXPECT_EQ(LogLines().size(), logs); // no answer assembled
        EXPECT_EQ(CountPlayed("error"), 0);
        EXPECT_TRUE(MarkedSlots().empty());
        EXPECT_EQ(FilledSlots(), (std::vector<int>{0, 2}));
    }
}

TEST_F(WordCheckTest, WrongAnswersAreMarkedAndTakenBack) {
    struct Case {
        std::vector<std::string> answer;
        std::vector<int> marked;
        std::vector<int> kept; // filled after the display
        int clicks;            // from the automatic removal
    };
    const Case cases[] = {
        {{"C", "A", "X"}, {2}, {0, 1}, 0}, // one wrong letter: only it goes back
        {{"X", "A", "T"}, {0}, {1, 2}, 0},
        {{"X", "X", "T"}, {0, 1, 2}, {}, 1}, // two wrong: every slot marked, all emptied, one click
        {{"T", "C", "A"}, {0, 1, 2}, {}, 1}, // an anagram differs at every position
        {{"C", "T", "A"}, {0, 1, 2}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer[0] + c.answer[1] + c.answer[2]);
        ASSERT_TRUE(Open({"CAT"}));
        Spell(c.answer);
        const int clicks = CountPlayed("click");
        const int errors = CountPlayed("error");
        Step(3, kDt);
        EXPECT_EQ(CountPlayed("error"), errors);
        Step(1, kDt); // decision
        const std::string answer = c.answer[0] + c.answer[1] + c.answer[2];
        EXPECT_EQ(level->AnswerWord(), answer);
        EXPECT_EQ(LogLines().back(), "3 3-" + answer);
        EXPECT_EQ(LogLines()[LogLines().size() - 2], answer);
        EXPECT_EQ(CountPlayed("error"), errors + 1);
        EXPECT_EQ(MarkedSlots(), c.marked);
        EXPECT_FALSE(level->CanHintLetter());
        Step(6, kDt); // t = 0.375: still shown
        EXPECT_EQ(MarkedSlots(), c.marked);
        EXPECT_EQ(FilledSlots(), (std::vector<int>{0, 1, 2}));
        Step(1, kDt); // t = 0.4375
        EXPECT_EQ(FilledSlots(), c.kept);
        EXPECT_TRUE(MarkedSlots().empty());
        EXPECT_EQ(CountPlayed("click"), clicks + c.clicks);
        EXPECT_TRUE(level->CanHintLetter());
        EXPECT_TRUE(level->CanPress());
        for (int i = 0; i < level->PoolSize(); ++i) {
            const bool placed = std::count(level->AnswerIDs().begin(), level->AnswerIDs().end(), i) > 0;
            EXPECT_EQ(level->ActiveLetters()[static_cast<size_t>(i)], placed ? 0 : 1) << i;
        }
    }
}

TEST_F(WordCheckTest, RemovalDuringTheDisplayOfSeveralMistakesTakesTheMarkersDown) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"X", "X", "T"});
    Step(4 + 2, kDt);
    EXPECT_EQ(MarkedSlots(), (std::vector<int>{0, 1, 2}));
    level->RemoveLetter(0);
    Step(1, kDt);
    EXPECT_TRUE(MarkedSlots().empty());
    Step(10, kDt);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{1, 2})); // no automatic removal any more
    EXPECT_TRUE(level->CanHintLetter());
}

TEST_F(WordCheckTest, RemovalDuringTheDisplayOfOneMistakeLeavesItsMarkerUntilItsSlotEmpties) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"C", "A", "X"});
    Step(4 + 2, kDt);
    level->RemoveLetter(0);
    Step(10, kDt);
    EXPECT_EQ(MarkedSlots(), (std::vector<int>{2}));
    EXPECT_EQ(FilledSlots(), (std::vector<int>{1, 2}));
    level->RemoveLetter(2);
    EXPECT_TRUE(MarkedSlots().empty());
}

TEST_F(WordCheckTest, LevelEndsOnceHoweverChecksOverlap) {
    ASSERT_TRUE(Open({"CAT", "DOG"}));
    Spell(cat);
    Step(1, kDt);
    // A tap on a tile while every slot is filled asks for another check: the running one decides.
    level->AddLetter(TileFor("X"));
    Step(1, kDt);
    level->AddLetter(TileFor("X"));
    Step(10, kDt);
    EXPECT_EQ(CountLog("solved"), 1);
    EXPECT_EQ(level->Level(), 1);

    // Cancelled and refilled between two frames: the stale check goes, the new one pauses afresh.
    ASSERT_TRUE(Open({"CAT", "DOG"}, 1));
    Spell({"D", "O", "G"});
    Step(2, kDt);
    level->RemoveLetter(2);
    Spell({"G"});
    Step(3, kDt);
    EXPECT_TRUE(level->CanPress());
    Step(1, kDt);
    EXPECT_FALSE(level->CanPress());
    Step(10, kDt);
    EXPECT_EQ(CountLog("solved"), 2);
    EXPECT_EQ(level->Level(), 2);
}

TEST_F(WordCheckTest, FullRowTapClicksAndStartsACheckWhenNoneRuns) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"C", "A", "X"});
    Step(11, kDt); // the wrong letter went back, the check is over
    level->AddLetter(TileFor("T"));
    Step(4, kDt);
    EXPECT_FALSE(level->CanPress());
    // Once the level has ended, taps are ignored without a sound.
    const size_t sounds = Played().size();
    level->AddLetter(TileFor("X"));
    level->RemoveLetter(0);
    level->RemoveAllLetters();
    EXPECT_EQ(Played().size(), sounds);
    EXPECT_EQ(level->AnswerIDs().size(), 3u);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0, 1, 2}));
}

TEST_F(WordCheckTest, TapOnAnEmptySlotOnlyClicks) {
    ASSERT_TRUE(Open({"CAT"}));
    Spell({"C"});
    const int clicks = CountPlayed("click");
    level->RemoveLetter(1);
    EXPECT_EQ(CountPlayed("click"), clicks + 1);
    EXPECT_EQ(FilledSlots(), (std::vector<int>{0}));
    EXPECT_FALSE(level->CanCheckWord());
}

TEST_F(WordCheckTest, ClearControlEmptiesEverySlotWithOneClickAndIsSilentWhenEmpty) {
    ASSERT_TRUE(Open({"CAT"}));
    level->RemoveAllLetters();
    EXPECT_EQ(CountPlayed("click"), 0);
    Spell({"C", "A"});
    const int clicks = CountPlayed("click");
    LayoutTree();
    EXPECT_EQ(Tap(Slot(16), kDt), "clear");
    EXPECT_TRUE(FilledSlots().empty());
    EXPECT_EQ(CountPlayed("click"), clicks + 1);
}

} // namespace
} // namespace sw
