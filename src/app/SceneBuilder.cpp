// The scene's elements. Index:
//   1. background, safe area root, shared top bar
//   2. level screen (level/LevelView)
//   3. menu screen (title, pack grid in a scroll view)
//   4. panels (settings, language menu, coins, unlock, daily bonus, win) and the fade overlay
// Sizes are canvas units of a 720-wide (or 1280-high) canvas.
#include "app/SceneBuilder.h"

#include "level/LevelView.h"
#include "level/SceneStyle.h"
#include "platform/Animator.h"
#include "platform/ScrollView.h"

namespace sw {

using namespace style;

SceneElements SceneBuilder::Build() {
    // The canvas follows the width on phones narrower than 9:16 and the height otherwise; the layout
    // component sets the same match when it is created, this only lets the builder know the height.
    const Rect& safe = engine_.Stage().safeArea;
    engine_.Root().CanvasScaler()->match = safe.width / safe.height < 0.5625f ? 0.0f : 1.0f;

    BuildBackground();
    BuildLevelScreen(*e_.safeRoot);
    BuildMenuScreen(*e_.safeRoot);
    BuildPanels(*e_.safeRoot);
    return e_;
}

void SceneBuilder::BuildTurnScreen() {
    // Above everything, the ads included; it takes every tap while it is up.
    Element& panel = engine_.Root().AddChild("turnPanel");
    panel.Stretch();
    auto& img = panel.AddImage();
    img.color = kBackgroundBottom;
    img.gradientTop = kBackgroundTop;
    e_.turnPanel = &panel;
    // A phone drawn upright: a tall rounded body with a screen and a button.
    Element& phone = Card(panel, "turnPhone", {0.5f, 0.5f}, {0, 140}, {170, 300}, kCard, 30);
    phone.Image()->raycastTarget = false;
    Element& glass = Card(phone, "turnPhoneScreen", {0.5f, 0.5f}, {0, 6}, {140, 230}, kSlotFace, 12);
    glass.Image()->raycastTarget = false;
    Element& dot = Coin(phone, "turnPhoneButton", 22);
    dot.anchorMin = dot.anchorMax = {0.5f, 0};
    dot.anchoredPosition = {0, 18};
    Element& box = Box(panel, "turnTextBox", {0.5f, 0.5f}, {0, -110}, {620, 150});
    e_.turnText = &Label(box, "turnText", "", 44, kCard);
    panel.SetActive(false);
}

void SceneBuilder::BuildBackground() {
    Element& root = engine_.Root();
    Element& bg = root.AddChild("background");
    bg.Stretch();
    e_.background = &bg;
    auto& img = bg.AddImage();
    img.color = kBackgroundBottom;
    img.gradientTop = kBackgroundTop;
    img.raycastTarget = false;

    e_.controller = &root.AddChild("controller");
    e_.controller->sizeDelta = {0, 0};

    e_.safeRoot = &root.AddChild("safeArea");
    e_.safeRoot->Stretch();
    // Bands behind the top bar and the bottom edge: inside the safe area they are a quiet shade, and
    // the layout stretches them out to the screen's edges, under a notch or a rounded corner.
    e_.topBand = &e_.safeRoot->AddChild("topBand");
    e_.topBand->anchorMin = {0, 1};
    e_.topBand->anchorMax = {1, 1};
    e_.topBand->pivot = {0.5f, 1};
    e_.topBand->SetOffsetMin({0, -114});
    e_.topBand->SetOffsetMax({0, 0});
    e_.topBand->AddImage().color = {0, 0, 0, 0.16f};
    e_.topBand->Image()->raycastTarget = false;
    e_.bottomBand = &e_.safeRoot->AddChild("bottomBand");
    e_.bottomBand->anchorMin = {0, 0};
    e_.bottomBand->anchorMax = {1, 0};
    e_.bottomBand->pivot = {0.5f, 0};
    e_.bottomBand->SetOffsetMin({0, 0});
    e_.bottomBand->SetOffsetMax({0, 24});
    e_.bottomBand->AddImage().color = {0, 0, 0, 0.12f};
    e_.bottomBand->Image()->raycastTarget = false;
}

void SceneBuilder::BuildLevelScreen(Element& parent) {
    e_.level = &LevelView::Build(parent);
    e_.levelPanel = e_.level->screen;
    e_.labels.continueLabels.push_back(&e_.level->nextButton->Child(0));
}

void SceneBuilder::BuildMenuScreen(Element& parent) {
    Element& mp = parent.AddChild("menuPanel");
    mp.Stretch();
    e_.menuPanel = &mp;
    Element& titleBox = Box(mp, "titleBox", {0.5f, 1}, {0, -162}, {640, 90});
    e_.menuTitle = &Label(titleBox, "menuTitle", "", 64, kCard);

    e_.scrollView = &Box(mp, "packScroll", {0, 0}, {0, 0}, {0, 0});
    e_.scrollView->Stretch();
    e_.scrollView->SetOffsetMax({0, -210});
    e_.scrollView->clipChildren = true;
    e_.scrollView->AddImage().color = {0, 0, 0, 0}; // catches drags between the tiles
    e_.scrollView->AddComponent<ScrollView>();
    e_.packGrid = &Box(*e_.scrollView, "content", {0, 1}, {0, 0}, {0, 0});
    e_.packGrid->anchorMax = {1, 1};
    e_.packGrid->pivot = {0.5f, 1};
    auto& grid = e_.packGrid->AddGrid();
    grid.cellSize = {200, 262};
    grid.align = GridAlign::UpperCenter;
    grid.fitHeight = true;

    for (const PackInfo& p : assets_.Packs()) {
        Element& tile =
            Card(*e_.packGrid, "pack:" + std::to_string(p.id), {0, 1}, {0, 0}, {200, 262}, kCard, 30);
        tile.AddButton();
        Element& img = Box(tile, "packTileImage", {0.5f, 1}, {0, -78}, {132, 132}); // child 0
        img.AddImage().raycastTarget = false;
        img.Image()->sprite = assets_.Picture(p.imagePath, engine_.GetLog());
        img.Image()->preserveAspect = true;
        // The progress panel is the bar's track; its child 0 is the fill, child 1 the percentage.
        Element& progress =
            Card(tile, "progressPanel", {0.5f, 0}, {0, 52}, {166, 12}, {0.88f, 0.88f, 0.93f, 1}, 6);
        progress.Image()->raycastTarget = false;
        Element& fill = Card(progress, "progressFill", {0, 0.5f}, {0, 0}, {0, 12}, kGreen, 6);
        fill.pivot = {0, 0.5f};
        fill.Image()->raycastTarget = false;
        Element& pct = Box(progress, "progressText", {0.5f, 0.5f}, {0, -26}, {166, 30});
        pct.AddText().fontSize = 24;
        pct.Text()->color = kMuted;
        Element& lock = Box(tile, "lockPanel", {0.5f, 0}, {0, 36}, {166, 40}); // child 2
        Padlock(lock, "lockIcon", {0, 0.5f}, {18, 2}, 30, kMuted);
        Element& lockText = Label(lock, "lockText", "", 24, kMuted);
        (void)lockText;
        Element& name = Box(tile, "packName", {0.5f, 1}, {0, -166}, {186, 40}); // child 3
        name.AddText().fontSize = 28;
        name.Text()->color = kInk;
    }
}

} // namespace sw
