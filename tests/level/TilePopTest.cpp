// Tile and slot pop animations, frame by frame at 1/16 s: 7.5 x 1/16 = 0.46875 per frame, so a pop
// takes three steps (0.46875, 0.9375, then clamped to 1).

#include "level/AnswerParam.h"
#include "level/LetterParam.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace sw {
namespace {

constexpr float kDt = 1.0f / 16;

// One of the two components behind the same calls: show, hide, the animated transform.
struct Pop {
    const char* name;
    std::function<void()> show, hide;
    Element* animated;
    Element* button;
};

class TilePopTest : public test::EngineFixture {
  protected:
    // A letter tile and an answer slot (marker, face), both starting hidden at scale 0.
    void SetUp() override {
        Element& tile = Root().AddChild("tile");
        tile.AddButton().interactable = false;
        tile.localScale = {0, 0, 0};
        letter = &tile.AddComponent<LetterParam>();
        slot = &Root().AddChild("slot");
        slot->AddButton().interactable = false;
        marker = &slot->AddChild("marker");
        marker->SetActive(false);
        face = &slot->AddChild("face");
        face->localScale = {0, 0, 0};
        answer = &slot->AddComponent<AnswerParam>();
        Start();
        Step(1, kDt); // the calls below read this frame time for their first step
        pops = {
            Pop{"letter", [this] { letter->ShowLetter(); }, [this] { letter->HideLetter(); }, &tile, &tile},
            Pop{"answer", [this] { answer->ShowAnswer(); }, [this] { answer->HideAnswer(); }, face, slot}};
    }
    static float X(const Element* e) { return e->localScale.x; }

    LetterParam* letter = nullptr;
    AnswerParam* answer = nullptr;
    Element* slot = nullptr;
    Element* marker = nullptr;
    Element* face = nullptr;
    std::vector<Pop> pops;
};

TEST_F(TilePopTest, ShowGrowsLinearlyToExactlyOneAndTurnsTheButtonOn) {
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        p.show();
        EXPECT_TRUE(p.button->Button()->interactable);
        EXPECT_FLOAT_EQ(X(p.animated), 0.46875f); // first step applied in the call's frame
        Step(1, kDt);
        EXPECT_FLOAT_EQ(X(p.animated), 0.9375f);
        Step(1, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
        Step(5, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
    }
    EXPECT_EQ(letter->scaleDirection, 1);
    EXPECT_EQ(answer->scaleDirection, 1);
    EXPECT_EQ(slot->localScale, (Vec3{1, 1, 1})); // the slot keeps its own scale
}

TEST_F(TilePopTest, ReducedMotionShowsAndHidesAtOnceWithTheSameButtons) {
    engine.SetReducedMotion(true);
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        p.show();
        EXPECT_TRUE(p.button->Button()->interactable);
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
        Step(3, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
        p.hide();
        EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
        Step(3, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
    }
}

TEST_F(TilePopTest, AFrameLongerThanThePopEndsItExactlyAtTheEndScale) {
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        Step(1, 0.5f);
        p.show();
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
        p.animated->localScale = {0.3f, 0.3f, 0.3f};
        p.hide();
        EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
    }
}

TEST_F(TilePopTest, OppositeCallTakesOverFromTheScaleReachedAndTheOldRoutineStops) {
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        p.show();
        Step(1, kDt); // 0.9375
        p.hide();
        EXPECT_FALSE(p.button->Button()->interactable);
        EXPECT_FLOAT_EQ(X(p.animated), 0.9375f * (1 - 0.46875f));
        Step(1, kDt);
        EXPECT_FLOAT_EQ(X(p.animated), 0.9375f * (1 - 0.9375f)); // the grow routine did not write 1
        Step(1, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
        // A half-grown element takes the full time to shrink: three steps again.
        p.show(); // 0.46875
        p.hide();
        EXPECT_FLOAT_EQ(X(p.animated), 0.46875f * (1 - 0.46875f));
        Step(1, kDt);
        EXPECT_FLOAT_EQ(X(p.animated), 0.46875f * (1 - 0.9375f));
        Step(1, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
    }
}

TEST_F(TilePopTest, HidingAtZeroStaysAtZeroWithTheButtonOff) {
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        p.hide();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.animated->localScale, (Vec3{0, 0, 0}));
            EXPECT_FALSE(p.button->Button()->interactable);
            Step(1, kDt);
        }
    }
}

TEST_F(TilePopTest, SecondCallInTheSameDirectionRestsAtTheEndScale) {
    for (const Pop& p : pops) {
        SCOPED_TRACE(p.name);
        p.show();
        Step(1, kDt);
        p.show(); // from 0.9375: two routines head for 1
        Step(4, kDt);
        EXPECT_EQ(p.animated->localScale, (Vec3{1, 1, 1}));
    }
}

TEST_F(TilePopTest, HidingASlotSwitchesItsMarkerOffAtOnceAndShowingLeavesItAsItIs) {
    marker->SetActive(true);
    answer->HideAnswer();
    EXPECT_FALSE(marker->ActiveSelf());
    answer->ShowAnswer();
    EXPECT_FALSE(marker->ActiveSelf());
    marker->SetActive(true);
    answer->ShowAnswer();
    EXPECT_TRUE(marker->ActiveSelf());
}

} // namespace
} // namespace sw
