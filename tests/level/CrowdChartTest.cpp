// The level end's histogram of the other players' bands of ink left, and the first player's line.
#include "level/CrowdChart.h"
#include "level/LevelScene.h"
#include "level/SceneStyle.h"
#include "platform/Look.h"
#include "state/LangSystem.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

using test::LevelScene;

class CrowdChartTest : public LevelScene {
  protected:
    void SetUp() override {
        Build();
        level->alphabetFile = "X";
        level->network1color = {0, 1, 0, 1};
        lang& t = LangSystem::lng;
        t = lang{};
        t.networkStat1 = {"Players: "};
        t.networkStat2 = {", they kept "};
        t.networkStat3 = {"You kept "};
        t.networkFirst = {"You are the first"};
    }
    void TearDown() override { LangSystem::lng = lang{}; }
    // Solves the first level of pack 1 with this much ink left and brings up its end panel.
    void SolveAndEnd(float ink, float others, int people) {
        ASSERT_TRUE(Open({"CAT", "CAT"}, 0));
        level->SetNetworkFigures(others, people);
        level->SetCompletePercent(ink);
        Spell({"C", "A", "T"});
        Step(4, kDt);
        ASSERT_FALSE(level->CanPress());
        level->EndAddCoins();
    }
    CrowdChart& Chart() { return *view->chart; }

    const std::array<int, 10> kBands{0, 1, 2, 4, 8, 4, 2, 1, 0, 0};
};

TEST_F(CrowdChartTest, BandsArrivingAfterThePanelGrowInWithThePlayersBandMarked) {
    SolveAndEnd(0.47f, 45, 22);
    EXPECT_FALSE(view->crowdChart->ActiveSelf()); // nothing until the bands are in
    const float fullText = view->crowdText->GetRect().width;
    level->SetCrowdBands(1, 1, kBands);
    ASSERT_TRUE(view->crowdChart->ActiveSelf());
    EXPECT_TRUE(Chart().Growing());
    EXPECT_LT(view->crowdText->GetRect().width, fullText - CrowdChart::kWidth); // the text makes room
    const float tallest = Chart().BarHeight(4);
    EXPECT_LE(tallest, 4); // still on the baseline
    Step(static_cast<int>(CrowdChart::kGrowSeconds / kDt) + 2, kDt);
    EXPECT_FALSE(Chart().Growing());
    // Heights in proportion to the counts, the tallest band filling the room; an empty one a stub.
    EXPECT_GT(Chart().BarHeight(4), 30);
    EXPECT_NEAR(Chart().BarHeight(3), Chart().BarHeight(4) / 2, 0.01f);
    EXPECT_NEAR(Chart().BarHeight(0), 3, 0.01f);
    // 47 % is the fifth band: the ink's gold; the others violet.
    const Element& chart = *view->crowdChart;
    EXPECT_EQ(chart.Child(4).Image()->color, style::kGold);
    EXPECT_EQ(chart.Child(3).Image()->color.r, style::kViolet.r);
    ASSERT_TRUE(level->CrowdBands().has_value());
    EXPECT_EQ(*level->CrowdBands(), kBands);
}

TEST_F(CrowdChartTest, ReducedMotionShowsTheBarsWholeAndHighContrastDarkensThem) {
    engine.SetReducedMotion(true);
    engine.GetLook().highContrast = true;
    SolveAndEnd(1.0f, 45, 22);
    level->SetCrowdBands(1, 1, kBands);
    EXPECT_FALSE(Chart().Growing());
    EXPECT_GT(Chart().BarHeight(4), 30);
    const Element& chart = *view->crowdChart;
    EXPECT_EQ(chart.Child(3).Image()->color, style::kInk);
    // 100 % joins the last band, drawn apart from the others and 3 : 1 or more on the white card.
    const Color mine = chart.Child(9).Image()->color;
    EXPECT_NE(mine, style::kInk);
    EXPECT_GE(ContrastRatio(mine, style::kCard), 4.5f);
    engine.SetReducedMotion(false);
    engine.GetLook().highContrast = false;
}

TEST_F(CrowdChartTest, NoChartWithoutBandsOrCrowdAndForAnotherLevel) {
    SolveAndEnd(0.5f, 45, 22);
    level->SetCrowdBands(1, 2, kBands); // another level's reply
    level->SetCrowdBands(2, 1, kBands); // another pack's
    EXPECT_FALSE(view->crowdChart->ActiveSelf());
    EXPECT_FALSE(level->CrowdBands().has_value());
    level->SetCrowdBands(1, 1, {}); // only reports from before the bands were kept
    EXPECT_FALSE(view->crowdChart->ActiveSelf());

    // The next level's set-up clears the bands and hides the chart.
    level->SetCrowdBands(1, 1, kBands);
    ASSERT_TRUE(view->crowdChart->ActiveSelf());
    ASSERT_TRUE(Open({"CAT", "CAT"}, 1));
    EXPECT_FALSE(view->crowdChart->ActiveSelf());
    EXPECT_FALSE(level->CrowdBands().has_value());
    level->SetCrowdBands(1, 2, kBands); // before the level is solved
    EXPECT_FALSE(level->CrowdBands().has_value());
}

TEST_F(CrowdChartTest, TheFirstPlayerIsToldSoButAFailedFetchSaysNothing) {
    SolveAndEnd(0.5f, 0, 0); // the server answered: nobody yet
    EXPECT_TRUE(networkPanel->ActiveSelf());
    EXPECT_EQ(view->crowdText->Text()->text, "You are the first");
    level->SetCrowdBands(1, 1, {});
    EXPECT_FALSE(view->crowdChart->ActiveSelf());

    // Without an answer (the figures stay as the set-up left them) the panel stays away.
    ASSERT_TRUE(Open({"CAT", "CAT"}, 1));
    level->SetCompletePercent(0.5f);
    Spell({"C", "A", "T"});
    Step(4, kDt);
    level->EndAddCoins();
    EXPECT_FALSE(networkPanel->ActiveSelf());
}

} // namespace
} // namespace sw
