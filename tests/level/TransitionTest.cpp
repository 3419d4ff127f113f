// The four screen transitions: rates, the 0.8 s wait, and what happens while the overlay covers.

#include "level/LevelScene.h"
#include "menu/PackParam.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

using test::LevelScene;

// Steps the screen transitions frame by frame and checks the overlay's opacity against the switch
// behind it. Apart from the delayed return from the last level, a request takes its first fade-in
// step in the calling frame; the frame after the overlay turns opaque swaps the screen or level
// and begins fading out. Requests made while a transition runs are dropped, so a test must let one
// finish before starting the next.
class TransitionTest : public LevelScene {
  protected:
    void SetUp() override {
        Build();
        level->alphabetFile = "X";
        level->curPack = 1;
        level->maxLevels = 3;
        level->words = {"CAT", "DOG", "EMU"};
        Start();
        // The transition calls use the current frame's time for their first step, so one frame
        // must pass beforehand.
        Step(1, kDt);
    }
    float Alpha() { return fadePanel->Image()->color.a; }
    // Frames until the level screen's visibility flips.
    int FramesUntilLevelPanel(bool shown, int limit = 100) {
        for (int n = 1; n <= limit; ++n) {
            Step(1, kDt);
            if (levelPanel->ActiveSelf() == shown) return n;
        }
        return -1;
    }
};

TEST_F(TransitionTest, OpenPackFadesInAFifthOfASecondThenOpensTheStoredLevel) {
    levelPanel->SetActive(false);
    menuPanel->SetActive(true);
    // The stored value is a level index counted from 0, so 1 opens DOG.
    engine.Prefs().SetInt("pack1", 1);
    transitions->OpenPack();
    EXPECT_TRUE(fadePanel->ActiveSelf());
    EXPECT_FLOAT_EQ(Alpha(), 0.3125f); // 5 x 1/16 in the call's frame
    Step(3, kDt);
    EXPECT_FLOAT_EQ(Alpha(), 1);
    EXPECT_FALSE(levelPanel->ActiveSelf());
    Step(1, kDt); // the action, and the first fade-out step
    EXPECT_TRUE(levelPanel->ActiveSelf());
    EXPECT_FALSE(menuPanel->ActiveSelf());
    EXPECT_EQ(level->Word(), "DOG");
    EXPECT_EQ(level->Level(), 1);
    // Fading out runs at 10 per second, twice the fade-in rate: 1 - 0.625 = 0.375, and the next
    // step is clamped at 0.
    EXPECT_FLOAT_EQ(Alpha(), 0.375f);
    Step(1, kDt);
    EXPECT_FLOAT_EQ(Alpha(), 0);
    EXPECT_TRUE(fadePanel->ActiveSelf());
    Step(1, kDt);
    EXPECT_FALSE(fadePanel->ActiveSelf());
    EXPECT_FALSE(transitions->FadeRunning());
}

TEST_F(TransitionTest, APackHandedOverByItsTileOpensWithItsWordsPicturesAndCard) {
    levelPanel->SetActive(false);
    menuPanel->SetActive(true);
    engine.Prefs().SetInt("pack7", 1);
    auto sprite = [](const char* name) { return std::make_shared<Sprite>(Sprite{name, nullptr}); };
    const OpenedPack pack{7, {"ANT", "BEE", ""}, {sprite("l0"), sprite("l1")}, "Pack 7", sprite("p7")};
    transitions->OpenPack(pack);
    // Checked before any Step: the pack's content is handed over in the call itself, and only
    // opening the level waits for the overlay.
    EXPECT_TRUE(transitions->FadeRunning());
    EXPECT_EQ(level->CurPack(), 7);
    EXPECT_EQ(level->maxLevels, 2); // the pictures count the levels
    EXPECT_EQ(level->words, pack.words);
    EXPECT_EQ(level->images, pack.images);
    EXPECT_EQ(view->cardText->Text()->text, "Pack 7");
    EXPECT_EQ(view->packImage->Image()->sprite, pack.picture);
    Step(4, kDt);
    EXPECT_TRUE(levelPanel->ActiveSelf());
    EXPECT_EQ(level->Word(), "BEE");
}

TEST_F(TransitionTest, OpenPackReplaysStoredHints) {
    engine.Prefs().SetInt("coins", 100);
    Entry().hint1Count = 2;
    Entry().language = 0;
    transitions->OpenPack();
    Step(4, kDt);
    EXPECT_EQ(level->HintLetters(), 2);
    EXPECT_TRUE(Green(1));
    EXPECT_EQ(Coins(), 100); // replayed, not bought again
}

TEST_F(TransitionTest, NextLevelFadesInHalfASecond) {
    engine.Prefs().SetInt("pack1", 0);
    transitions->OpenPack();
    // The opening fade is over 6 frames after the call; were it still running, GoNextLevel would
    // be dropped.
    Step(8, kDt);
    Spell({"C", "A", "T"});
    // The word check decides 4 frames after the last letter and moves the level on to 1.
    Step(4, kDt);
    ASSERT_EQ(level->Level(), 1);
    transitions->GoNextLevel();
    // 2 x 1/16 per frame: the call's step and 7 more reach 1 with CAT still in place, and the
    // eighth frame swaps in DOG.
    EXPECT_FLOAT_EQ(Alpha(), 0.125f);
    Step(7, kDt);
    EXPECT_EQ(level->Word(), "CAT");
    Step(1, kDt);
    EXPECT_EQ(level->Word(), "DOG");
    EXPECT_TRUE(level->CanPress());
}

TEST_F(TransitionTest, BackToTheMenuPlaysTheButtonSoundInTheSwitchFrame) {
    transitions->GoToMenu();
    EXPECT_EQ(FramesUntilLevelPanel(false), 4);
    EXPECT_TRUE(menuPanel->ActiveSelf());
    EXPECT_EQ(CountPlayed("button"), 1);
}

TEST_F(TransitionTest, FromTheLastLevelTheBonusIsStoredAtOnceAndTheFadeWaits) {
    engine.Prefs().SetInt("coins", 5);
    transitions->GoToMenuFromLast();
    EXPECT_EQ(Coins(), 35);
    EXPECT_FALSE(fadePanel->ActiveSelf());
    // 0.8 s of 1/16 s frames: the wait ends in the 13th (0.8125 s), then four fade-in steps.
    EXPECT_EQ(FramesUntilLevelPanel(false), 13 + 4);
    EXPECT_EQ(CountPlayed("button"), 1);
}

TEST_F(TransitionTest, RequestDuringATransitionIsDropped) {
    engine.Prefs().SetInt("coins", 0);
    transitions->GoToMenuFromLast();
    transitions->GoToMenuFromLast();
    transitions->GoToMenu();
    // The second call adds no bonus: 30, not 60.
    EXPECT_EQ(Coins(), 30);
    // Longer than the 17 frames to the switch plus the fade-out, so a queued request would show up
    // as a second sound.
    Step(40, kDt);
    EXPECT_EQ(CountPlayed("button"), 1);
    EXPECT_FALSE(fadePanel->ActiveSelf());
    transitions->GoToMenu(); // accepted again once the fade is over
    EXPECT_TRUE(transitions->FadeRunning());
}

} // namespace
} // namespace sw
