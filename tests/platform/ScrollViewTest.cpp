// The pack grid's scroll view: a drag moves the content within its bounds and is not taken for a tap.
#include "platform/ScrollView.h"
#include "support/EngineFixture.h"

namespace sw {
namespace {

class ScrollViewTest : public test::EngineFixture {
  protected:
    ScrollViewTest() : test::EngineFixture(ScreenInfo{720, 1280, {0, 0, 720, 1280}}) {}
    void SetUp() override {
        view = &Root().AddChild("view");
        view->Stretch();
        view->clipChildren = true;
        view->AddImage();
        scroll = &view->AddComponent<ScrollView>();
        content = &view->AddChild("content");
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 2000}; // 720 units more than the view
        Element& button = content->AddChild("button");
        button.anchorMin = button.anchorMax = {0.5f, 1};
        button.anchoredPosition = {0, -1000}; // centre 280 px above the bottom
        button.sizeDelta = {200, 200};
        button.AddImage();
        button.AddButton().onClick = [this] { ++clicks; };
        Start();
    }
    void Drag(float fromY, float toY) {
        engine.QueuePointer({PointerPhase::Down, {360, fromY}});
        Step();
        engine.QueuePointer({PointerPhase::Move, {360, toY}});
        engine.QueuePointer({PointerPhase::Up, {360, toY}});
        Step();
    }
    Element* view = nullptr;
    Element* content = nullptr;
    ScrollView* scroll = nullptr;
    int clicks = 0;
};

TEST_F(ScrollViewTest, DragUpRevealsWhatLiesBelowWithinTheContentsHeight) {
    EXPECT_FLOAT_EQ(scroll->MaxScroll(), 720);
    Drag(280, 580); // finger starts on the button and moves up 300 px
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 300);
    EXPECT_EQ(clicks, 0) << "a scroll is not a tap";
    Drag(100, 5000);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 720);
    Drag(1200, -3000);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
    EXPECT_EQ(Tap(content->Child(0)), "button");
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, TheWheelScrollsByNotchesWithinTheBounds) {
    engine.QueuePointer({PointerPhase::Wheel, {360, 640}, 2});
    Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 2 * ScrollView::kWheelStep);
    engine.QueuePointer({PointerPhase::Wheel, {360, 640}, 100}); // far past the end: held at the bottom
    Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, scroll->MaxScroll());
    engine.QueuePointer({PointerPhase::Wheel, {360, 640}, -100});
    Step();
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace sw
