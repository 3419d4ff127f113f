// Taps go to the topmost active, interactable button; drags stay with the element they began on.
#include "platform/Engine.h"
#include "support/EngineFixture.h"

namespace sw {
namespace {

// Turns handler calls into strings so that a test can compare their order and position in one go.
// Coordinates are cut to whole numbers and y is not recorded, so a purely vertical error goes
// unseen.
class DragLog : public Component, public DragHandler {
  public:
    std::vector<std::string> events;
    void OnBeginDrag(Vec2 p) override { events.push_back("begin " + std::to_string(int(p.x))); }
    void OnDrag(Vec2 p) override { events.push_back("move " + std::to_string(int(p.x))); }
    void OnEndDrag(Vec2 p) override { events.push_back("end " + std::to_string(int(p.x))); }
    void OnWheel(float notches) override { events.push_back("wheel " + std::to_string(int(notches))); }
};

class InputTest : public test::EngineFixture {
  protected:
    // The button keeps the raw clicks pointer in its callback, so the counter must outlive any tap
    // on it. No position is set, so two buttons made under the same parent overlap exactly.
    Element& MakeButton(Element& parent, const std::string& name, int* clicks) {
        Element& b = parent.AddChild(name);
        b.sizeDelta = {200, 200};
        b.AddImage();
        b.AddButton().onClick = [clicks] { ++*clicks; };
        return b;
    }
    // A screen-filling area whose drags are logged, and the engine started.
    DragLog& StartWithDragArea() {
        // The log is attached to the area before Start(). The returned reference points at a
        // component of the element tree, so it must not be used after the area is gone.
        Element& area = Root().AddChild("area");
        area.Stretch();
        area.AddImage();
        auto& log = area.AddComponent<DragLog>();
        Start();
        return log;
    }
};

TEST_F(InputTest, TapHitsTheTopmostActiveInteractableButton) {
    int under = 0, over = 0;
    Element& a = MakeButton(Root(), "under", &under);
    Element& b = MakeButton(Root(), "over", &over);
    Start();
    // Tap() aims at the place of the given element but returns the name of the button that was
    // clicked, which may be another one.
    EXPECT_EQ(Tap(a), "over"); // same place, the later sibling is on top
    EXPECT_EQ(over, 1);
    b.SetActive(false);
    EXPECT_EQ(Tap(a), "under");
    b.SetActive(true);
    b.Button()->interactable = false;
    EXPECT_EQ(Tap(a), ""); // a non-interactable button on top swallows the tap
    // Still 1 from the tap made while the upper button was inactive; the swallowed tap added
    // nothing.
    EXPECT_EQ(under, 1);
}

TEST_F(InputTest, APanelWithoutButtonBlocksWhatLiesUnderIt) {
    int clicks = 0;
    Element& btn = MakeButton(Root(), "btn", &clicks);
    Element& overlay = Root().AddChild("overlay");
    overlay.Stretch();
    overlay.AddImage();
    Start();
    EXPECT_EQ(Tap(btn), "");
    // With raycastTarget off the overlay still covers the screen, yet the tap passes through to
    // the button.
    overlay.Image()->raycastTarget = false;
    EXPECT_EQ(Tap(btn), "btn");
}

TEST_F(InputTest, ChildOfAButtonSendsTheTapToItAndScaleZeroCannotBeHit) {
    int clicks = 0;
    Element& btn = MakeButton(Root(), "tile", &clicks);
    Element& label = btn.AddChild("label");
    label.Stretch();
    // Makes the label itself the thing that is hit; the click then has to climb to the button
    // above it in the tree.
    label.AddText().raycastTarget = true;
    Start();
    EXPECT_EQ(Tap(label), "tile");
    btn.localScale = {0, 0, 0};
    // A fixed screen point is tapped, so the check needs no rectangle from an element scaled to
    // nothing.
    EXPECT_EQ(TapAt({540, 960}), "");
}

TEST_F(InputTest, DragGoesToTheElementUnderThePointerAtBegin) {
    DragLog& log = StartWithDragArea();
    // The drag begins with the press itself, at the press position, not with the first move.
    // Stepping between events also shows that the drag's owner is remembered across frames.
    engine.QueuePointer({PointerPhase::Down, {100, 100}});
    Step();
    engine.QueuePointer({PointerPhase::Move, {300, 100}});
    Step();
    engine.QueuePointer({PointerPhase::Up, {5000, 100}}); // off screen: still the same handler
    Step();
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 100", "move 300", "end 5000"}));
}

TEST_F(InputTest, ACancelledTouchIsNoTapAndEndsTheDragWhereThePointerWas) {
    int clicks = 0;
    Element& b = MakeButton(Root(), "button", &clicks);
    Element& area = b.AddChild("area");
    area.Stretch();
    // The log sits on the button itself, so one press is both a possible click and a drag. The
    // child area has no image and only supplies the rectangle to aim at.
    auto& log = b.AddComponent<DragLog>();
    Start();
    const Rect r = engine.ScreenRect(area);
    const Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    // All three events wait in the queue for one Step(), which must handle them in order. The
    // button's centre is at x = 540, so the log reads 540, then 544 twice.
    engine.QueuePointer({PointerPhase::Down, c});
    engine.QueuePointer({PointerPhase::Move, {c.x + 4, c.y}});
    engine.QueuePointer({PointerPhase::Cancel, {c.x + 4, c.y}});
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(engine.LastClick(), "");
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 540", "move 544", "end 544"}));
    // The next press starts afresh: a plain tap still clicks.
    EXPECT_EQ(Tap(b), "button");
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, AHoldTakesThePointerAwayEndingTheDragAndDroppingInput) {
    DragLog& log = StartWithDragArea();
    engine.QueuePointer({PointerPhase::Down, {100, 100}});
    engine.QueuePointer({PointerPhase::Move, {300, 100}});
    Step();
    const double gameTime = engine.GetClock().gameTime;
    // The drag ends inside SetHeld(), without a Step(), and at the last known position, 300.
    engine.SetHeld(true); // a phone turned sideways mid-stroke
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 100", "move 300", "end 300"}));
    engine.QueuePointer({PointerPhase::Move, {400, 100}});
    engine.QueuePointer({PointerPhase::Up, {400, 100}});
    Step(10);
    EXPECT_EQ(log.events.size(), 3u) << "input while held is dropped";
    EXPECT_EQ(engine.GetClock().gameTime, gameTime) << "game time stands while held";
    engine.SetHeld(false);
    // Time has to advance again after release, which shows that the hold stops the clock without
    // breaking it.
    Step();
    EXPECT_GT(engine.GetClock().gameTime, gameTime);
}

TEST_F(InputTest, TheWheelGoesToTheHandlerUnderThePointerButNotDuringADrag) {
    DragLog& log = StartWithDragArea();
    // The third field is the number of notches. The 2 arrives before the press and is logged; the
    // 5 arrives between press and release and is dropped.
    engine.QueuePointer({PointerPhase::Wheel, {100, 100}, 2});
    engine.QueuePointer({PointerPhase::Down, {100, 100}});
    engine.QueuePointer({PointerPhase::Wheel, {100, 100}, 5});
    engine.QueuePointer({PointerPhase::Up, {100, 100}});
    Step();
    EXPECT_EQ(log.events, (std::vector<std::string>{"wheel 2", "begin 100", "end 100"}));
}

TEST(RectLayout, AnchorsPivotAndOffsetsFollowTheUsualUiRules) {
    HeadlessBackend backend;
    Engine engine(backend, {720, 1280, {0, 0, 720, 1280}});
    Element& panel = engine.Root().AddChild("panel");
    panel.sizeDelta = {400, 200};
    panel.anchoredPosition = {100, -50};
    // GetRect() is measured from the element's own pivot, so a centred 400 x 200 panel starts at
    // -200, -100. RootRect() adds the anchored position: -200 + 100 = -100 and -100 - 50 = -150.
    EXPECT_EQ(panel.GetRect(), (Rect{-200, -100, 400, 200}));
    EXPECT_EQ(panel.RootRect(), (Rect{-100, -150, 400, 200}));
    Element& child = panel.AddChild("child");
    child.Stretch();
    // Moves only the lower-left corner of the stretched child: 400 - 10 = 390 and 200 - 20 = 180,
    // with OffsetMax() left at zero.
    child.SetOffsetMin({10, 20});
    EXPECT_EQ(child.Size(), (Vec2{390, 180}));
    EXPECT_EQ(child.OffsetMax(), (Vec2{0, 0}));
    // SetSize() takes the final size even though the anchors are stretched, so it is not an amount
    // added to the parent's size.
    child.SetSize({100, 50});
    EXPECT_EQ(child.Size(), (Vec2{100, 50}));
    // World: 10 units over the screen height, origin at the centre.
    EXPECT_FLOAT_EQ(panel.WorldPosition().x, 100.0f * 10 / 1280);
    panel.SetWorldPosition({0, 0, 0});
    EXPECT_NEAR(panel.anchoredPosition.x, 0, 1e-4);
    EXPECT_NEAR(panel.anchoredPosition.y, 0, 1e-4);
}

TEST(RectLayout, CanvasScalerFollowsWidthOrHeight) {
    HeadlessBackend backend;
    Engine engine(backend, {1080, 2340, {0, 0, 1080, 2340}});
    // Matching the width gives a scale of 1080 / 720 = 1.5, hence a height of 2340 / 1.5 = 1560.
    // Setting match to 1 pins the height to 1280 instead, and CanvasSize() shows it without a
    // frame being run.
    EXPECT_FLOAT_EQ(engine.CanvasSize().x, 720);
    EXPECT_FLOAT_EQ(engine.CanvasSize().y, 1560);
    engine.Root().CanvasScaler()->match = 1;
    EXPECT_FLOAT_EQ(engine.CanvasSize().y, 1280);
}

TEST(RectLayout, TheStageIsTheWidestPortraitColumnAndCoordinatesFollowIt) {
    struct Case {
        int w, h;
        Rect safe;
        Rect stage;     // screen pixels
        Rect stageSafe; // the stage's own pixels
    };
    // The column is at most three quarters of the height. For 1920 x 1080 that is 810, centred at
    // (1920 - 810) / 2 = 555. For 2532 x 1170 it is 877.5, rounded to 878 and placed at 827; the
    // safe area spans x from 141 to 2391, so it covers the whole column and only its vertical
    // limits remain.
    for (const Case& c : {
             Case{1080, 1920, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}}, // a phone: all of
                                                                                           // it
             Case{1536, 2048, {0, 0, 1536, 2048}, {0, 0, 1536, 2048}, {0, 0, 1536, 2048}}, // exactly 3:4
             Case{1920, 1080, {0, 0, 1920, 1080}, {555, 0, 810, 1080}, {0, 0, 810, 1080}},
             // Sideways with a notch on the left: the safe area's part inside the column.
             Case{2532, 1170, {141, 63, 2250, 1107}, {827, 0, 878, 1170}, {0, 63, 878, 1107}},
         }) {
        HeadlessBackend backend;
        Engine engine(backend, {c.w, c.h, c.safe});
        EXPECT_EQ(engine.StageRect(), c.stage) << c.w << "x" << c.h;
        EXPECT_EQ(engine.Stage().width, static_cast<int>(c.stage.width));
        EXPECT_EQ(engine.Stage().safeArea, c.stageSafe) << c.w << "x" << c.h;
        // The stage's centre is the canvas's origin and the camera's, and the mapping goes both ways.
        const Vec2 centre{c.stage.x + c.stage.width / 2, c.stage.height / 2};
        EXPECT_NEAR(engine.ScreenToRoot(centre).x, 0, 1e-3);
        EXPECT_NEAR(engine.ScreenToWorld(centre).x, 0, 1e-4);
        // The point lies 5 pixels inside the column's left edge, so a mapping that forgot the
        // column's offset in one direction would not come back to it.
        const Vec2 back = engine.RootToScreen(engine.ScreenToRoot({c.stage.x + 5, 7}));
        EXPECT_NEAR(back.x, c.stage.x + 5, 1e-2);
    }
    // A tap queued just before the pixel ratio halves is carried over to the new pixels: it still
    // reaches the button under it.
    {
        HeadlessBackend b;
        Engine e(b, {1080, 1920, {0, 0, 1080, 1920}});
        Element& button = e.Root().AddChild("button");
        // Off centre on purpose of the arithmetic: the button's middle is at x = 540 + 200 * 1.5 =
        // 840. On the halved screen it is at 420, and an unconverted 840 would lie outside the 540
        // pixels.
        button.anchoredPosition = {200, 300};
        button.sizeDelta = {120, 120};
        button.AddImage();
        int clicks = 0;
        button.AddButton().onClick = [&clicks] { ++clicks; };
        e.CreateComponents();
        const Rect r = e.ScreenRect(button);
        const Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        e.QueuePointer({PointerPhase::Down, at});
        e.QueuePointer({PointerPhase::Up, at});
        e.SetScreen({540, 960, {0, 0, 540, 960}});
        e.RunFrame(0);
        EXPECT_EQ(clicks, 1);
    }
    // A new screen takes effect at once; its layouts follow at the start of the next frame.
    HeadlessBackend backend;
    Engine engine(backend, {1080, 1920, {0, 0, 1080, 1920}});
    int relayouts = 0;
    engine.OnScreenChanged([&relayouts] { ++relayouts; });
    // The screen given to the constructor does not count as a change, so the first frame leaves
    // the counter at zero.
    engine.RunFrame(0);
    EXPECT_EQ(relayouts, 0);
    engine.SetScreen({1920, 1080, {0, 0, 1920, 1080}});
    EXPECT_EQ(engine.StageRect().width, 810);
    EXPECT_EQ(relayouts, 0);
    // Two frames are run to show that the callback fires once for a change and not again on the
    // next frame.
    engine.RunFrame(0);
    engine.RunFrame(0);
    EXPECT_EQ(relayouts, 1);
}

TEST(RectLayout, GridPlacesActiveChildrenInRowsFromTheUpperLeft) {
    HeadlessBackend backend;
    Engine engine(backend, {720, 1280, {0, 0, 720, 1280}});
    Element& grid = engine.Root().AddChild("grid");
    grid.sizeDelta = {500, 300};
    auto& g = grid.AddGrid();
    g.cellSize = {100, 100};
    g.spacing = {10, 10};
    g.padding.right = 110;
    for (int i = 0; i < 7; ++i)
        grid.AddChild("c" + std::to_string(i));
    grid.Child(1).SetActive(false);
    // No frame is run in this test, so the layout is asked for directly, and again after the
    // settings change.
    grid.LayoutTree();
    // (500 - 110 + 10) / 110 -> 3 columns; the inactive child takes no cell.
    EXPECT_EQ(grid.Child(2).RootRect(), (Rect{-250 + 110, 150 - 100, 100, 100}));
    // With child 1 skipped, child 4 is the fourth active one and opens the second row. Its lower
    // edge is 100 + 10 + 100 = 210 below the grid's top at 150.
    EXPECT_EQ(grid.Child(4).RootRect(), (Rect{-250, 150 - 210, 100, 100}));
    // A fixed row count: six active children in two rows make three columns whatever the width.
    g.rowCount = 2;
    // Without the fixed row count the full width would fit (500 + 10) / 110 -> 4 columns, and
    // child 4 would move up to the first row. Staying in place shows that rowCount decides.
    g.padding.right = 0;
    grid.LayoutTree();
    EXPECT_EQ(grid.Child(4).RootRect(), (Rect{-250, 150 - 210, 100, 100}));
    EXPECT_EQ(grid.Child(6).RootRect(), (Rect{-250 + 220, 150 - 210, 100, 100}));
}

} // namespace
} // namespace sw
