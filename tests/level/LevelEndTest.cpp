// The level end: keys, reward, end display, the next or win panel and the crowd text.

#include "level/CrowdText.h"
#include "level/LevelScene.h"
#include "level/Utf16.h"
#include "state/LangSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace sw {
namespace {

using test::LevelScene;

// The table fixes five steps of 0.2, each including its upper end: up to 0.2f pays 2, the next
// float above it pays 3, and anything over 0.8f pays 6. Zero, negative ink and NaN all pay 1. The
// limits must be floats, because 0.2f is slightly more than the double 0.2 and would fall into the
// next step if compared with that.
TEST(RewardTest, BoundariesInSinglePrecision) {
    struct Case {
        float f;
        int coins;
    };
    const Case cases[] = {{0, 1},     {1e-7f, 2}, {0.2f, 2}, {std::nextafter(0.2f, 1.0f), 3},
                          {0.4f, 3},  {0.5f, 4},  {0.6f, 4}, {0.8f, 5},
                          {0.81f, 6}, {1, 6},     {-1, 1},   {NAN, 1},
                          {2, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelScript::Reward(c.f), c.coins) << c.f;
}

TEST(NetworkPeopleTest, ShortensByThousandsAndMillions) {
    struct Case {
        int people;
        const char* text;
    };
    // Three significant digits are kept and trailing zeros dropped, with halves going up: 1125 is
    // 1.125 thousand and gives 1.13K. The unit is chosen before rounding, so 999999 stays in
    // thousands as 1000K instead of becoming 1M. From a billion on the text stays at 1B, even for
    // INT_MAX.
    const Case cases[] = {{0, "0"},           {999, "999"},       {1000, "1K"},         {1125, "1.13K"},
                          {1234, "1.23K"},    {1500, "1.5K"},     {9999, "10K"},        {12345, "12.3K"},
                          {99999, "100K"},    {123456, "123K"},   {999999, "1000K"},    {1000000, "1M"},
                          {1234567, "1.23M"}, {99999999, "100M"}, {999999999, "1000M"}, {1000000000, "1B"},
                          {INT_MAX, "1B"}};
    for (const Case& c : cases)
        EXPECT_EQ(CrowdText::People(c.people, "."), c.text) << c.people;
    // The second argument replaces the decimal point, and does not appear when no fraction is
    // left.
    EXPECT_EQ(CrowdText::People(1500, ","), "1,5K");
    EXPECT_EQ(CrowdText::People(2000, ","), "2K");
}

class LevelEndTest : public LevelScene {
  protected:
    void SetUp() override {
        Build();
        // With a one-letter alphabet the filler tiles cannot add spare letters of the words
        // spelled here.
        level->alphabetFile = "X";
        level->network1color = {0, 1, 0, 1};
        level->network2color = {1, 0, 0, 1};
        // The language table is static and outlives the fixture, so TearDown resets it for the
        // tests that follow.
        lang& t = LangSystem::lng;
        t = lang{};
        // Pieces 1 to 3 build the text for differing figures, 4 to 6 the one for equal figures.
        t.networkStat1 = {"Players: "};
        t.networkStat2 = {", they kept "};
        t.networkStat3 = {"You kept "};
        t.networkStat4 = {"All "};
        t.networkStat5 = {" players kept "};
        t.networkStat6 = {" percent, like you"};
    }
    void TearDown() override { LangSystem::lng = lang{}; }
    // Solves level `index` of a pack of `levels` with this much ink left.
    void Solve(int index, int levels, float ink, const std::string& word = "CAT") {
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(Open(std::vector<std::string>(static_cast<size_t>(levels), word), index));
        level->SetCompletePercent(ink);
        Spell(*Utf16::SplitLetters(word));
        // Four frames make 0.25 s, enough for the word check to end the level; the refused press
        // below confirms it.
        Step(4, kDt);
        ASSERT_FALSE(level->CanPress());
    }
};

TEST_F(LevelEndTest, RecordsTheLevelAndPaysByTheInkLeft) {
    struct Case {
        float ink;
        int reward;
    };
    engine.Prefs().SetInt("coins", 10);
    // Each of the four solves counts, although they repeat one level, so this ends at 8.
    engine.Prefs().SetInt("complete", 4);
    int expected = 10;
    for (const Case c : {Case{1, 6}, Case{0, 1}, Case{0.2f, 2}, Case{std::nextafter(0.2f, 1.0f), 3}}) {
        SCOPED_TRACE(c.ink);
        // Written again before each solve, so that every round proves the key is deleted.
        engine.Prefs().SetFloat("eraser1", 0.5f);
        Solve(2, 5, c.ink);
        expected += c.reward;
        EXPECT_EQ(Coins(), expected);
        // The stored value is the solved index plus one, and solving the same level again leaves
        // it at 3.
        EXPECT_EQ(engine.Prefs().GetInt("pack1"), 3);
        EXPECT_FALSE(engine.Prefs().HasKey("eraser1"));
    }
    EXPECT_EQ(engine.Prefs().GetInt("complete"), 8);
}

TEST_F(LevelEndTest, EndScreenHidesThePlayAndSizesTheGlow) {
    engine.Prefs().SetInt("coins", 1000);
    ASSERT_TRUE(Open({"CABLE"}));
    // The hint fills slot 0 with the C, so only the other four letters are spelled.
    hints->HintOneLetter(); // a green letter
    Spell({"A", "B", "L", "E"});
    Step(4, kDt);
    ASSERT_FALSE(level->CanPress());
    const float a = view->AnswerSize();
    EXPECT_TRUE(answerGlow->ActiveSelf());
    EXPECT_FLOAT_EQ(answerGlow->Size().x, 6 * a + 40);
    EXPECT_FLOAT_EQ(answerGlow->Size().y, 2 * a);
    EXPECT_FALSE(Slot(16).ActiveSelf()); // the clear control
    // The hinted letter loses its green at the end too.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Face(i).Text()->color, kWhite) << i;
    EXPECT_FALSE(letterPanel->ActiveSelf());
    EXPECT_FALSE(helperPanel->ActiveSelf());
    EXPECT_FALSE(menuButton->ActiveSelf());
    EXPECT_EQ(CountPlayed("win"), 1);
}

TEST_F(LevelEndTest, EndDisplayFadesTheCoverAndPulsesTheSlotsInHalfASecond) {
    ASSERT_TRUE(Open({"CAT"}));
    // A grey tint shows that the fade changes alpha alone.
    sheet->Image()->color = {0.5f, 0.5f, 0.5f, 1};
    Spell({"C", "A", "T"});
    // Each frame adds 0.125 to t, so the whole display takes eight frames. Cover alpha is 1 - t,
    // and the slot scale has risen by 0.4 * t to 1.05.
    Step(4, kDt); // EndLevel in this frame: t = 0.125
    EXPECT_FLOAT_EQ(sheet->Image()->color.a, 0.875f);
    EXPECT_FLOAT_EQ(Slot(0).localScale.x, 1.05f);
    Step(3, kDt); // t = 0.5: the peak
    EXPECT_FLOAT_EQ(Slot(2).localScale.x, 1.2f);
    EXPECT_FLOAT_EQ(answerGlow->Image()->color.a, 0.2f);
    Step(4, kDt); // t = 1
    EXPECT_FLOAT_EQ(sheet->Image()->color.a, 0);
    EXPECT_FLOAT_EQ(sheet->Image()->color.r, 0.5f);
    EXPECT_FLOAT_EQ(answerGlow->Image()->color.a, 0.4f);
    EXPECT_FLOAT_EQ(Slot(1).localScale.x, 1);
}

TEST_F(LevelEndTest, NextPanelAfterALevelAndWinPanelAfterTheLast) {
    Solve(0, 2, 1);
    level->EndAddCoins();
    EXPECT_TRUE(nextPanel->ActiveSelf());
    EXPECT_FALSE(winPanel->ActiveSelf());
    EXPECT_FALSE(networkPanel->ActiveSelf()); // no crowd figure

    // Hidden by hand, so the check below shows that the second EndAddCoins did not open it.
    nextPanel->SetActive(false);
    Solve(1, 2, 1);
    level->EndAddCoins();
    EXPECT_FALSE(nextPanel->ActiveSelf());
    EXPECT_TRUE(winPanel->ActiveSelf());
    EXPECT_EQ(engine.Prefs().GetInt("pack1"), 2);
}

TEST_F(LevelEndTest, CrowdTextRoundsHalvesToEvenAndColoursByTheRoundedFigures) {
    struct Case {
        float others;
        float ink;
        int people;
        const char* text;
        bool worse;
    };
    // The crowd's 44.5 becomes 44 and 45.5 becomes 46. The comparison uses the rounded figures:
    // 50.4 against 50 counts as equal, while 50.6 becomes 51 and takes the worse colour.
    const Case cases[] = {
        {44.5f, 0.5f, 12, "Players: 12, they kept 44%\nYou kept 50%", false},
        {45.5f, 0.25f, 1500, "Players: 1.5K, they kept 46%\nYou kept 25%", true},
        {50.4f, 0.5f, 7, "All 7 players kept 50 percent, like you", false},
        {50.6f, 0.5f, 7, "Players: 7, they kept 51%\nYou kept 50%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Solve(0, 3, c.ink);
        // The figures must be in place before EndAddCoins, which fills and shows the panel.
        level->SetNetworkFigures(c.others, c.people);
        level->EndAddCoins();
        EXPECT_TRUE(networkPanel->ActiveSelf());
        EXPECT_EQ(networkPanel->Child(0).Text()->text, c.text);
        EXPECT_EQ(networkPanel->Image()->color, c.worse ? level->network2color : level->network1color);
    }
}

} // namespace
} // namespace sw
