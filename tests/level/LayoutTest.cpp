// Fitting the canvas to the safe area, and the level screen's layout.

#include "level/LevelView.h"
#include "level/WordRule.h"
#include "platform/Engine.h"
#include "platform/SetCanvasBounds.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace sw {
namespace {

// One engine per screen shape, with the root's scaler as the scene has it.
struct Scene {
    // The scaler must exist before the components are created, since that is when the bounds write
    // its match value.
    explicit Scene(ScreenInfo screen) : engine(backend, screen, 1) { engine.Root().AddCanvasScaler(); }
    // The caller fills the panel and strip lists on the returned component and then calls
    // CreateComponents, which does the fitting. A list filled later would miss it.
    SetCanvasBounds& AddBounds() { return engine.Root().AddChild("bounds").AddComponent<SetCanvasBounds>(); }
    // Declared before the engine, so it is constructed first and destroyed last; the engine is
    // built on it.
    HeadlessBackend backend;
    Engine engine;
};

// The tolerance suits anchors, which are fractions of the parent; screen rectangles are compared
// in pixels with a wider one.
void ExpectVec(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

TEST(SetCanvasBoundsTest, TallPhoneWithNotchMatchesWidthAndReachesTheTop) {
    Scene s({1080, 2340, {0, 0, 1080, 2250}});
    SetCanvasBounds& bounds = s.AddBounds();
    Element& panel = s.engine.Root().AddChild("panel");
    // With no size of its own the element's rectangle is just what its anchors span, so the pixel
    // checks below measure the anchors alone.
    panel.sizeDelta = {0, 0};
    Element& strip = panel.AddChild("strip");
    strip.SetAnchors({0, 1}, {1, 1});
    strip.sizeDelta = {0, 0};
    bounds.safePanelsAllSide = {&panel};
    bounds.borderUpWithAllSidePanel = {&strip};
    s.engine.CreateComponents();

    EXPECT_EQ(SetCanvasBounds::Instance, &bounds);
    // 0 matches the width and 1 the height. The safe area's 0.48 is below 9 : 16, which is 0.5625,
    // so the width decides.
    EXPECT_EQ(bounds.scale, 0); // 1080 / 2250 = 0.48
    EXPECT_EQ(s.engine.Root().CanvasScaler()->match, 0);
    EXPECT_EQ(bounds.safeArea, (Rect{0, 0, 1080, 2250}));
    ExpectVec(panel.anchorMin, {0, 0}, "panel min");
    ExpectVec(panel.anchorMax, {1, 2250.0f / 2340}, "panel max");
    // Strip anchors are fractions of the panel, not of the screen. The panel is 2250 px high and
    // the screen's top is at 2340, so the strip must end at 2340 / 2250 = 1.04, beyond its
    // parent's edge.
    ExpectVec(strip.anchorMax, {1, 1.04f}, "strip max");
    ExpectVec(strip.anchorMin, {0, 1}, "strip min keeps the scene's value");

    // The strip covers the notch: from the panel's top to the screen's top edge.
    Rect r = s.engine.ScreenRect(strip);
    // Screen rectangles count y from the bottom, so the notch is the band from 2250 to 2340.
    EXPECT_NEAR(r.y, 2250, 0.5f);
    EXPECT_NEAR(r.YMax(), 2340, 0.5f);
}

TEST(SetCanvasBoundsTest, WholeScreenSafeAreaFillsAndBordersSitOnTheEdges) {
    Scene s({1080, 1920, {0, 0, 1080, 1920}});
    SetCanvasBounds& bounds = s.AddBounds();
    Element& all = s.engine.Root().AddChild("all");
    Element& up = s.engine.Root().AddChild("up");
    Element& down = s.engine.Root().AddChild("down");
    Element& corner = s.engine.Root().AddChild("corner");
    Element& b1 = all.AddChild("b1");
    Element& b2 = up.AddChild("b2");
    Element& b3 = all.AddChild("b3");
    Element& b4 = down.AddChild("b4");
    // Odd starting values on the side that the fitting should leave alone: an up panel has only
    // its upper corner set, a down panel only its lower one. With the usual 0 and 1 an unwanted
    // write would go unseen.
    up.anchorMin = {0.1f, 0.2f};
    down.anchorMax = {0.7f, 0.8f};
    bounds.safePanelsAllSide = {&all};
    bounds.safePanelsUp = {&up};
    bounds.safePanelsDown = {&down};
    bounds.safeObjectsUp = {&corner};
    bounds.borderUpWithAllSidePanel = {&b1};
    bounds.borderUpWithUpPanel = {&b2};
    bounds.borderDownWithAllSidePanel = {&b3};
    bounds.borderDownWithDownPanel = {&b4};
    s.engine.CreateComponents();

    // The limit itself counts as wide enough, so the comparison has to include equality.
    EXPECT_EQ(bounds.scale, 1); // exactly 9 : 16
    ExpectVec(all.anchorMin, {0, 0}, "all min");
    ExpectVec(all.anchorMax, {1, 1}, "all max");
    ExpectVec(up.anchorMin, {0.1f, 0.2f}, "up min unchanged");
    ExpectVec(up.anchorMax, {1, 1}, "up max");
    ExpectVec(down.anchorMin, {0, 0}, "down min");
    ExpectVec(down.anchorMax, {0.7f, 0.8f}, "down max unchanged");
    // An object in the up list has both anchors put on the safe area's upper right corner, so it
    // keeps its own size and is moved rather than stretched.
    ExpectVec(corner.anchorMin, {1, 1}, "corner min");
    ExpectVec(corner.anchorMax, {1, 1}, "corner max");
    ExpectVec(b1.anchorMax, {1, 1}, "b1");
    ExpectVec(b2.anchorMax, {1, 1}, "b2");
    ExpectVec(b3.anchorMin, {0, 0}, "b3");
    ExpectVec(b4.anchorMin, {0, 0}, "b4");
}

TEST(SetCanvasBoundsTest, MatchFollowsTheSafeAreaRatio) {
    struct Case {
        ScreenInfo screen;
        int scale;
    };
    // Ratios of the safe areas in order: 0.5625, about 0.5622, 0.75, 0.5625, 0.6 and 0.45; those
    // from 0.5625 up match the height. In the fourth row the whole screen is 0.45 and would give
    // 0, so the safe area must be the one measured.
    const Case cases[] = {
        {{1080, 1920, {0, 0, 1080, 1920}}, 1},  // 0.5625 exactly: match height
        {{1080, 1921, {0, 0, 1080, 1921}}, 0},  // a hair narrower
        {{1536, 2048, {0, 0, 1536, 2048}}, 1},  // tablet 3 : 4
        {{1080, 2400, {0, 80, 1080, 1920}}, 1}, // a tall screen whose safe area is 9 : 16
        {{1080, 1920, {0, 0, 1080, 1800}}, 1},  // the safe area decides, not the screen
        {{720, 1600, {0, 0, 720, 1600}}, 0},
    };
    for (const Case& c : cases) {
        Scene s(c.screen);
        SetCanvasBounds& bounds = s.AddBounds();
        s.engine.CreateComponents();
        EXPECT_EQ(bounds.scale, c.scale) << c.screen.width << "x" << c.screen.height;
        EXPECT_EQ(s.engine.Root().CanvasScaler()->match, static_cast<float>(c.scale));
    }
}

TEST(SetCanvasBoundsTest, NotchesTopAndBottomEveryStripReachesItsScreenEdge) {
    // The safe area runs from 90 to 2250, which leaves 90 px free at the top and 90 at the bottom.
    const ScreenInfo screen{1080, 2340, {0, 90, 1080, 2160}};
    Scene s(screen);
    SetCanvasBounds& bounds = s.AddBounds();
    Element& root = s.engine.Root();
    // The scene's panels: an up panel from the screen's bottom, a down panel up to its top.
    Element& all = root.AddChild("all");
    Element& up = root.AddChild("up");
    // An up panel starts at the screen's bottom and is 2250 px high, while the all-sides panel
    // starts at 90 and is 2160 high. The same 90 px strip is therefore 0.04 of one and about
    // 0.0417 of the other, and each kind of panel needs its own factor.
    up.SetAnchors({0, 0}, {1, 1});
    Element& down = root.AddChild("down");
    down.SetAnchors({0, 0}, {1, 1});
    for (Element* p : {&all, &up, &down})
        p->sizeDelta = {0, 0};
    // Makes a strip of no height along the parent's top or bottom edge. Whatever height it has
    // after the fitting comes from the moved anchor.
    auto strip = [](Element& parent, const char* name, bool top) -> Element& {
        Element& e = parent.AddChild(name);
        e.SetAnchors(top ? Vec2{0, 1} : Vec2{0, 0}, top ? Vec2{1, 1} : Vec2{1, 0});
        e.sizeDelta = {0, 0};
        return e;
    };
    Element& allTop = strip(all, "allTop", true);
    Element& upTop = strip(up, "upTop", true);
    Element& allBottom = strip(all, "allBottom", false);
    Element& downBottom = strip(down, "downBottom", false);
    bounds.safePanelsAllSide = {&all};
    bounds.safePanelsUp = {&up};
    bounds.safePanelsDown = {&down};
    bounds.borderUpWithAllSidePanel = {&allTop};
    bounds.borderUpWithUpPanel = {&upTop};
    bounds.borderDownWithAllSidePanel = {&allBottom};
    bounds.borderDownWithDownPanel = {&downBottom};
    s.engine.CreateComponents();

    for (Element* e : {&allTop, &upTop}) {
        Rect r = s.engine.ScreenRect(*e);
        EXPECT_NEAR(r.y, 2250, 0.5f) << e->Name();
        EXPECT_NEAR(r.YMax(), 2340, 0.5f) << e->Name();
    }
    for (Element* e : {&allBottom, &downBottom}) {
        Rect r = s.engine.ScreenRect(*e);
        EXPECT_NEAR(r.y, 0, 0.5f) << e->Name();
        EXPECT_NEAR(r.YMax(), 90, 0.5f) << e->Name();
    }
}

TEST(SetCanvasBoundsTest, EmptySafeAreaFallsBackToTheWholeScreen) {
    // An empty safe area would make both the ratio and the strips' fractions divide by zero.
    Scene s({1080, 1920, {0, 0, 0, 0}});
    SetCanvasBounds& bounds = s.AddBounds();
    Element& panel = s.engine.Root().AddChild("panel");
    Element& strip = panel.AddChild("strip");
    bounds.safePanelsAllSide = {&panel};
    bounds.borderUpWithAllSidePanel = {&strip};
    // The same strip is put in both lists, so one element shows the upper and the lower anchor.
    bounds.borderDownWithAllSidePanel = {&strip};
    s.engine.CreateComponents();
    EXPECT_EQ(bounds.scale, 1);
    ExpectVec(panel.anchorMax, {1, 1}, "panel max");
    // A division by a zero height would leave infinity or not-a-number here, and every rectangle
    // computed from the anchor would inherit it.
    EXPECT_TRUE(std::isfinite(strip.anchorMax.y));
    EXPECT_TRUE(std::isfinite(strip.anchorMin.y));
}

TEST(SetCanvasBoundsTest, InstanceIsClearedWithItsComponent) {
    {
        // The inner scope destroys the scene before the last check. Instance is static and
        // outlives any one engine, so a value left behind would point at a destroyed component in
        // the next test.
        Scene s({1080, 1920, {0, 0, 1080, 1920}});
        s.AddBounds();
        s.engine.CreateComponents();
        EXPECT_NE(SetCanvasBounds::Instance, nullptr);
    }
    EXPECT_EQ(SetCanvasBounds::Instance, nullptr);
}

class LevelViewLayoutTest : public test::EngineFixture {
  protected:
    // The level screen inside a stage of 720 x h canvas units.
    LevelView& ViewOn(float h) {
        // A stage of its own lets a test choose the height in canvas units, whatever screen the
        // engine was started with. Each call adds another stage and view.
        Element& stage = Root().AddChild("stage");
        stage.sizeDelta = {720, h};
        return LevelView::Build(stage);
    }
};

TEST_F(LevelViewLayoutTest, RowsMoveDownOnTallerScreens) {
    struct Case {
        float h, statisticsY, answerY;
    };
    // The second stage is 280 units higher, and both rows go down by 70, a quarter of that: -155
    // to -225 and -250 to -320.
    for (const Case& c : {Case{1280, -155, -250}, Case{1560, -225, -320}}) {
        LevelView& view = ViewOn(c.h);
        // The shape, 3 slots and 10 tiles, is set before the layout, which needs it to place the
        // rows.
        view.SetLevelShape(3, 10);
        view.LayOut();
        EXPECT_EQ(view.screen->GetRect().height, c.h);
        const std::pair<const char*, Element*> rows[] = {{"coins", view.coinsPanel},
                                                         {"crowd", view.networkPanel},
                                                         {"answer", view.answerPanel},
                                                         {"glow", view.answerGlow}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(rows[i].second->anchoredPosition.x, 0) << rows[i].first << " keeps x";
            // The first two entries share the statistics line and the last two the answer line.
            // The glow has to move with the answer row it belongs to.
            EXPECT_FLOAT_EQ(rows[i].second->anchoredPosition.y, i < 2 ? c.statisticsY : c.answerY)
                << rows[i].first << " h=" << c.h;
        }
    }
}

// Every field the large tiles change, as one comparable list.
std::vector<float> Geometry(const LevelView& v) {
    // The lists are compared exactly and by position, so two of them are comparable only for views
    // with the same number of slots and tiles. Whatever else the large layout comes to change must
    // be added here, or a failure to restore it goes unnoticed.
    std::vector<float> out;
    auto add = [&out](Vec2 p) { out.insert(out.end(), {p.x, p.y}); };
    for (const Element* e :
         {v.pictureCard, v.picture, v.cover, v.coinsPanel, v.networkPanel, v.answerPanel, v.answerGlow,
          v.letterPanel, v.helperPanel, v.hint1, v.hint2, v.clear, v.nextPanel}) {
        add(e->sizeDelta);
        add(e->anchoredPosition);
        add(e->anchorMin);
        add(e->anchorMax);
        add(e->pivot);
    }
    // The letter is the second child of a slot but the first child of a tile, so the two loops
    // read different children.
    for (const Element* e : v.slots) {
        add(e->sizeDelta);
        out.push_back(e->Child(1).Text()->fontSize);
    }
    for (const Element* e : v.tiles)
        out.push_back(e->Child(0).Text()->fontSize);
    const GridLayoutPart& g = *v.letterPanel->Grid();
    add(g.cellSize);
    add(g.spacing);
    // The whole numbers and the alignment are turned into floats so that they fit in the one list;
    // they are small enough to stay exact.
    out.insert(out.end(), {static_cast<float>(g.rowCount), static_cast<float>(g.columnCount),
                           static_cast<float>(g.padding.right), static_cast<float>(g.align),
                           static_cast<float>(v.answerPanel->Row()->maxPerRow),
                           v.clear->Child(0).Text()->fontSize, v.hint1->Child(1).Text()->fontSize});
    return out;
}

TEST_F(LevelViewLayoutTest, LargeTilesGoBackToThePlainLayoutWhenSwitchedOff) {
    LevelView& view = ViewOn(1280);
    view.SetLevelShape(6, 12);
    view.LayOut();
    // Taken after a first layout, so the comparison is between two laid-out states and not with
    // the view as it was built.
    const std::vector<float> plain = Geometry(view);
    // The switch takes effect at the next LayOut, so each change is followed by one before
    // anything is measured.
    view.SetLargeTiles(true);
    view.LayOut();
    EXPECT_NE(Geometry(view), plain);
    EXPECT_FLOAT_EQ(view.Slot(0)->sizeDelta.x, LevelView::kLargeTile);
    EXPECT_EQ(view.letterPanel->Grid()->cellSize, (Vec2{LevelView::kLargeTile, LevelView::kLargeTile}));
    // Laid out again (as before every frame) it stays where it is.
    const std::vector<float> large = Geometry(view);
    // Positions must be worked out anew from fixed values. If a layout added to what it found, the
    // rows would creep a little further on every frame.
    view.LayOut();
    EXPECT_EQ(Geometry(view), large);
    view.SetLargeTiles(false);
    view.LayOut();
    // Exact equality: switching back has to restore the plain values themselves, with no rounding
    // left over.
    EXPECT_EQ(Geometry(view), plain);
}

// No shape is set here, so there are no slots or tiles to enlarge, and the switch must wait for a
// level without disturbing the plain layout.
TEST_F(LevelViewLayoutTest, WithoutALevelLargeTilesChangeNothing) {
    LevelView& view = ViewOn(1280);
    view.LayOut();
    const std::vector<float> plain = Geometry(view);
    view.SetLargeTiles(true);
    view.LayOut();
    EXPECT_EQ(Geometry(view), plain);
}

TEST(LevelViewArrangementTest, SidewaysTouchScreensThatShrinkTheColumnsTilesSpreadOrTurnByTheirSize) {
    using A = LevelView::Arrangement;
    struct Case {
        const char* what;
        int w, h;
        float ratio;
        bool touch;
        float canvasScale; // pixels per canvas unit: h / 1280 for a stage that follows the height
        A expected;
    };
    // Tile size in CSS px is units times canvas scale over pixel ratio. The first row's 42 at
    // scale 1.2 and ratio 2 means tiles of 70 units, and at 1640 / 1280 the same tile gives 44.8,
    // which is large enough for the column. Where it is too small, the height decides: 600 CSS px
    // or more spreads the level, less asks for a turn, as with the phone's 1170 / 3 = 390. An
    // upright phone has tiles of only about 38 but stays a column, so the screen must also be
    // sideways.
    const Case cases[] = {
        {"an iPad sideways: 42 CSS px tiles in the column", 2048, 1536, 2, true, 1536 / 1280.0f,
         A::Landscape},
        {"an iPad Air sideways keeps 44.8 CSS px tiles", 2360, 1640, 2, true, 1640 / 1280.0f, A::Column},
        {"an iPad upright", 1536, 2048, 2, true, 2048 / 1280.0f, A::Column},
        {"a phone sideways", 2532, 1170, 3, true, 1170 / 1280.0f, A::TurnUpright},
        {"a small tablet sideways: 600 CSS px high", 1200, 600, 1, true, 600 / 1280.0f, A::Landscape},
        {"just under 600 CSS px high is a phone", 1198, 599, 1, true, 599 / 1280.0f, A::TurnUpright},
        {"a desktop window of the same shape, no touch", 2048, 1536, 2, false, 1536 / 1280.0f, A::Column},
        {"a phone upright (its stage follows the width)", 1170, 2532, 3, true, 1170 / 720.0f, A::Column},
    };
    for (const Case& c : cases) {
        ScreenInfo screen;
        screen.width = c.w;
        screen.height = c.h;
        screen.pixelRatio = c.ratio;
        screen.touch = c.touch;
        // The choice depends on the screen and the scale alone, so it can be tested without
        // building a view.
        EXPECT_EQ(LevelView::ArrangementFor(screen, c.canvasScale), c.expected) << c.what;
    }
}

// An iPad held sideways, touch, two pixels per CSS pixel.
class LevelViewLandscapeTest : public test::EngineFixture {
  protected:
    static ScreenInfo Tablet() {
        ScreenInfo s;
        s.width = 2048;
        s.height = 1536;
        s.safeArea = {0, 0, 2048, 1536};
        s.pixelRatio = 2;
        s.touch = true;
        return s;
    }
    // The engine starts with the tablet's screen; the test then changes it with SetScreen, as
    // turning the device would.
    LevelViewLandscapeTest() : EngineFixture(Tablet()) {}
};

TEST_F(LevelViewLandscapeTest, TheLevelSpreadsAcrossTheScreenAndGoesBackToTheColumnWhenTurnedUpright) {
    // Set by hand because this test adds no canvas bounds to do it. The value suits both
    // positions, as 3 : 4 and 4 : 3 are both wider than 9 : 16.
    Root().CanvasScaler()->match = 1; // a 3 : 4 stage follows the height, as the canvas bounds set it
    LevelView& view = LevelView::Build(Root());
    view.screen->SetActive(true);
    view.SetLevelShape(6, 12);
    ScreenInfo upright = Tablet();
    std::swap(upright.width, upright.height);
    // The safe area is separate from the screen's size and has to be turned along with it.
    upright.safeArea = {0, 0, 1536, 2048};
    engine.SetScreen(upright);
    view.LayOut();
    Root().LayoutTree(); // the grid and the row place their cells, as every frame does
    ASSERT_EQ(view.CurrentArrangement(), LevelView::Arrangement::Column);
    // The column is recorded first, to be compared with the layout after the device has been
    // turned sideways and back.
    const std::vector<float> column = Geometry(view);

    engine.SetScreen(Tablet());
    view.LayOut();
    Root().LayoutTree(); // the grid and the row place their cells, as every frame does
    ASSERT_EQ(view.CurrentArrangement(), LevelView::Arrangement::Landscape);
    // The screen reaches past the stage's column to the whole screen; the picture sits in its left half
    // and the rows in its right, in large tiles.
    const Rect screen = engine.ScreenRect(*view.screen);
    EXPECT_NEAR(screen.x, 0, 0.5);
    EXPECT_NEAR(screen.width, 2048, 0.5);
    const Rect card = engine.ScreenRect(*view.pictureCard);
    // Half of the 2048 px width. The card must end before it and the controls start after it, so
    // the two halves can't overlap.
    EXPECT_LE(card.XMax(), 1024);
    for (Element* e : {view.Slot(0), view.Tile(0), view.hint1, view.hint2, view.clear}) {
        const Rect r = engine.ScreenRect(*e);
        EXPECT_GE(r.x, 1024) << e->Name();
        // The smaller side is halved because there are two pixels per CSS pixel; 44 is the least
        // size for a touch target here.
        EXPECT_GE(std::min(r.width, r.height) / 2, 44) << e->Name();
    }
    EXPECT_NE(Geometry(view), column);

    engine.SetScreen(upright);
    view.LayOut();
    Root().LayoutTree(); // the grid and the row place their cells, as every frame does
    EXPECT_EQ(Geometry(view), column);
    // Geometry leaves out the screen element itself, whose reach the sideways layout changes, so
    // its anchors are checked apart.
    EXPECT_EQ(view.screen->anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(view.screen->anchorMax, (Vec2{1, 1}));
}

} // namespace
} // namespace sw

namespace sw {
namespace {

class LargeTilesPackTest : public test::EngineFixture {
  protected:
    // Large tiles are switched on before any level is set, so every layout in the test is a large
    // one.
    LevelView& View() {
        Element& stage = Root().AddChild("stage");
        stage.sizeDelta = {720, 1280};
        LevelView& v = LevelView::Build(stage);
        v.SetLargeTiles(true);
        return v;
    }
    // A level of n letters: its slots shown, the rest hidden, as the controller leaves them.
    static void Level(LevelView& v, int n) {
        // Slots are reused from level to level, so those beyond the word must be hidden as well as
        // the others shown. This and the shape come before LayOut, which then works with the new
        // word.
        for (int i = 0; i < v.SlotCount(); ++i)
            v.Slot(i)->SetActive(i < n);
        v.SetLevelShape(n, WordRule::PoolSizeFor(n));
        v.LayOut();
    }
};

// Through a pack whose longest word has 10 letters, the picture keeps one size, and a word that needs
// two rows breaks into rows of equal length (CHERR / IES, not CHERRI / ES).
TEST_F(LargeTilesPackTest, ThePictureKeepsOneSizeAndLongWordsBreakIntoEqualRows) {
    LevelView& v = View();
    // The longest word is made known before the first level. The picture can then be sized for the
    // pack's worst case, even while the short words would leave it more room.
    v.SetPackLongest(10);
    std::vector<float> sides;
    for (int n : {3, 5, 8, 10}) {
        Level(v, n);
        sides.push_back(v.picture->sizeDelta.x);
        // The clear control takes a cell in the row, so the words fill 4, 6, 9 and 11 cells.
        const int cells = n + 1; // the letters and the clear control
        const int perRow = v.answerPanel->Row()->maxPerRow;
        // Division rounded up. For 8 letters in rows of 5, 9 cells give (9 + 4) / 5 = 2 rows, and
        // the last holds 9 - 5 = 4, one short of full. Rows of 6 would leave 3 in the last and
        // fail. A word in a single row passes when its limit is at most one above its cells.
        const int rows = (cells + perRow - 1) / perRow;
        // Every row but the last is full, and the last lacks at most one cell of the others.
        EXPECT_GE(cells - (rows - 1) * perRow, perRow - 1) << n << " letters in rows of " << perRow;
    }
    for (float s : sides)
        EXPECT_FLOAT_EQ(s, sides.front());
    // Equal sizes alone would also hold for a picture squeezed to nothing, so a least side is
    // required too.
    EXPECT_GE(sides.front(), 200);
}

} // namespace
} // namespace sw
