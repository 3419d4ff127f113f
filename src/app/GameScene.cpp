// The scene's elements. Index:
//   1. background, safe area root, shared top bar
//   2. level screen (picture card and cover, ink bar, answer row, letter grid, hint column, next panel)
//   3. menu screen (title, pack grid in a scroll view)
//   4. panels (settings, language menu, coins, unlock, daily bonus, win) and the fade overlay
// Sizes are canvas units of a 720-wide (or 1280-high) canvas.
#include "app/GameScene.h"

#include "app/SceneStyle.h"
#include "platform/Animator.h"
#include "platform/ScrollView.h"

#include <algorithm>

namespace sw {

using namespace style;

namespace {
constexpr int kSlots = 16;       // answer slots: the longest word the row takes
constexpr int kTiles = 16;       // letter tiles in the pool
constexpr int kIndicators = 5;   // coin indicators on the ink bar
constexpr float kRowWidth = 680; // answer row and letter grid
} // namespace

void GameScene::Build() {
    // The canvas follows the width on phones narrower than 9:16 and the height otherwise; the layout
    // component sets the same match when it is created, this only lets the builder know the height.
    const Rect& safe = engine_.Screen().safeArea;
    engine_.Root().CanvasScaler()->match = safe.width / safe.height < 0.5625f ? 0.0f : 1.0f;

    BuildBackground();
    BuildLevelScreen(*safeRoot_);
    BuildMenuScreen(*safeRoot_);
    BuildPanels(*safeRoot_);
    WireComponents();
}

void GameScene::BuildBackground() {
    Element& root = engine_.Root();
    Element& bg = root.AddChild("background");
    bg.Stretch();
    auto& img = bg.AddImage();
    img.color = kBackgroundBottom;
    img.gradientTop = kBackgroundTop;
    img.raycastTarget = false;

    controller = &root.AddChild("controller");
    controller->sizeDelta = {0, 0};

    safeRoot_ = &root.AddChild("safeArea");
    safeRoot_->Stretch();
    // Bands behind the top bar and the bottom edge: inside the safe area they are a quiet shade, and
    // the layout stretches them out to the screen's edges, under a notch or a rounded corner.
    topBand_ = &safeRoot_->AddChild("topBand");
    topBand_->anchorMin = {0, 1};
    topBand_->anchorMax = {1, 1};
    topBand_->pivot = {0.5f, 1};
    topBand_->SetOffsetMin({0, -114});
    topBand_->SetOffsetMax({0, 0});
    topBand_->AddImage().color = {0, 0, 0, 0.16f};
    topBand_->Image()->raycastTarget = false;
    bottomBand_ = &safeRoot_->AddChild("bottomBand");
    bottomBand_->anchorMin = {0, 0};
    bottomBand_->anchorMax = {1, 0};
    bottomBand_->pivot = {0.5f, 0};
    bottomBand_->SetOffsetMin({0, 0});
    bottomBand_->SetOffsetMax({0, 24});
    bottomBand_->AddImage().color = {0, 0, 0, 0.12f};
    bottomBand_->Image()->raycastTarget = false;
}

void GameScene::BuildLevelScreen(Element& parent) {
    Element& lp = parent.AddChild("levelPanel");
    lp.Stretch();
    levelPanel = &lp;
    const Rect& safe = engine_.Screen().safeArea;
    const float h = safe.height / engine_.CanvasScaleFactor(); // the level screen's height

    // Top bar: leave-level button, pack name with its picture; the coin counter is shared (top layer).
    menuButton_ = &Button(lp, "menuButton", {0, 1}, {64, -60}, {92, 92}, kTranslucent, "‹", 64, kCard);
    Element& packCard = Card(lp, "packCard", {0.5f, 1}, {-62, -60}, {330, 84}, kTranslucent, 42);
    packImage_ = &Box(packCard, "packImage", {0, 0.5f}, {44, 0}, {68, 68});
    packImage_->AddImage().raycastTarget = false;
    packImage_->Image()->preserveAspect = true;
    cardText_ = &Label(packCard, "cardText", "", 34, kCard, TextAlign::Left);
    cardText_->SetOffsetMin({90, 8});
    cardText_->SetOffsetMax({-16, -8});
    levelText_ = &Label(Box(lp, "levelTextBox", {0.5f, 1}, {0, -128}, {300, 44}), "levelText", "", 30,
                        {1, 1, 1, 0.8f});

    // The picture card: as large as the room between the top bar and the ink bar allows.
    const float inkBarFromTop = 3 * h / 4 - 165; // where the layout component puts the ink bar
    const float room = inkBarFromTop - 62 - 160; // leaves the crowd panel room below the card
    const float side = std::clamp(room - 24, 320.0f, 610.0f);
    const float cardCentre = -(160 + room / 2);
    Element& card = Card(lp, "pictureCard", {0.5f, 1}, {0, cardCentre}, {side + 24, side + 24}, kCard, 34);
    picture_ = &Box(card, "picture", {0.5f, 0.5f}, {0, 0}, {side, side});
    picture_->AddImage().raycastTarget = false;
    // The cover's own rect is half the picture, shown at scale 2: its touch mapping measures from the
    // centre by the rect's width, so the shown edge is where a touch reaches the cover's edge.
    cover = &Box(card, "cover", {0.5f, 0.5f}, {0, 0}, {side / 2, side / 2});
    cover->localScale = {2, 2, 1};
    cover->AddImage();

    // Ink bar with its five coin indicators (placed by the layout component).
    coinsPanel_ = &Box(lp, "coinsPanel", {0.5f, 0.5f}, {0, 0}, {600, 60});
    inkBar_ = &Card(*coinsPanel_, "inkBar", {0.5f, 0.5f}, {0, 0}, {600, 26}, {0, 0, 0, 0.28f}, 13);
    inkBar_->Image()->raycastTarget = false;
    inkFill_ = &Card(*inkBar_, "inkFill", {0.5f, 0.5f}, {0, 0}, {600, 26}, kGold, 13);
    inkFill_->Image()->fillMethod = FillMethod::Horizontal;
    inkFill_->Image()->raycastTarget = false;
    for (int i = 0; i < kIndicators; ++i) {
        Element& c = Coin(*coinsPanel_, "indicator:" + std::to_string(i), 52);
        c.anchoredPosition = {-300 + (i + 1) * 120.0f - 26, 0};
        indicators_.push_back(&c);
    }

    // Answer row: a glow behind it, 16 slots and the clear control.
    answerGlow_ = &Card(lp, "answerGlow", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 140}, kGold, 40);
    answerGlow_->Image()->raycastTarget = false;
    answerGlow_->SetActive(false);
    answerPanel_ = &Box(lp, "answerPanel", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 90});
    answerPanel_->AddRow().spacing = 10;
    for (int i = 0; i < kSlots; ++i) {
        Element& slot = Card(*answerPanel_, "slot:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {70, 70},
                             {1, 1, 1, 0.18f}, 16);
        slot.AddButton();
        Element& marker =
            Card(slot, "slotMarker:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {0, 0}, kRed, 20);
        marker.Stretch();
        marker.SetOffsetMin({-7, -7});
        marker.SetOffsetMax({7, 7});
        marker.Image()->raycastTarget = false;
        marker.SetActive(false);
        // White letters (green when hinted) on a deep tile.
        Element& face =
            Card(slot, "slotFace:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {0, 0}, kSlotFace, 16);
        face.Stretch();
        face.Image()->raycastTarget = false;
        auto& t = face.AddText();
        t.color = kCard;
        t.fontSize = 44;
        face.localScale = {0, 0, 0};
    }
    Element& clear = Card(*answerPanel_, "clear", {0.5f, 0.5f}, {0, 0}, {70, 70}, kRed, 18);
    clear.AddButton();
    Label(clear, "clearLabel", "×", 54, kCard);

    // Letter grid and hint column sit in the bottom panel, which the banner lifts.
    // Crowd statistics, shown at the level end where the ink bar was, above the answer row's glow.
    networkPanel_ = &Card(lp, "networkPanel", {0.5f, 0.5f}, {0, 0}, {660, 92}, kCard, 24);
    Element& crowd = Label(*networkPanel_, "crowdText", "", 26, kInk);
    crowd.SetOffsetMin({18, 6});
    crowd.SetOffsetMax({-18, -6});
    networkPanel_->SetActive(false);

    // The banner lifts this panel's bottom edge; its top stays, and what it holds sits on its bottom.
    Element& down = Box(lp, "downPanel", {0, 0}, {0, 0}, {0, 0});
    down.anchorMax = {1, 0};
    down.pivot = {0.5f, 0};
    down.SetOffsetMin({0, 30});
    down.SetOffsetMax({0, 330});
    downPanel_ = &down;
    letterPanel_ = &Box(down, "letterPanel", {0.5f, 0}, {0, 100}, {kRowWidth, 170});
    auto& grid = letterPanel_->AddGrid();
    grid.spacing = {10, 10};
    grid.align = GridAlign::MiddleCenter;
    grid.rowCount = 2; // half the pool in each row, next to the hint column
    for (int i = 0; i < kTiles; ++i) {
        Element& tile =
            Card(*letterPanel_, "letter:" + std::to_string(i), {0, 1}, {0, 0}, {70, 70}, kCard, 18);
        tile.AddButton();
        Element& l = Label(tile, "letterLabel:" + std::to_string(i), "", 46, kInk);
        (void)l;
    }
    helperPanel_ = &Box(down, "helperPanel", {0.5f, 0}, {0, 100}, {80, 170});
    // The hint buttons show their price: a coin and the number (30 for a letter, 60 for the word).
    Element& h1 = Card(*helperPanel_, "hint1", {0, 1}, {45, -40}, {70, 70}, kTeal, 18);
    h1.AddButton();
    Element& h2 = Card(*helperPanel_, "hint2", {0, 0}, {45, 40}, {70, 70}, kViolet, 18);
    h2.AddButton();
    for (Element* h : {&h1, &h2}) {
        const bool one = h == &h1;
        h->pivot = {0.5f, 0.5f};
        Element& coin = Coin(*h, h->Name() + "Coin", 24);
        coin.anchorMin = coin.anchorMax = {0.5f, 1};
        coin.anchoredPosition = {0, -18};
        Element& price = Box(*h, h->Name() + "Price", {0.5f, 0}, {0, 22}, {70, 34});
        price.AddText().text = one ? "30" : "60";
        price.Text()->fontSize = 26;
        price.Text()->color = kCard;
    }

    // After the reward: the button that goes on to the next level.
    nextPanel_ = &Box(down, "nextPanel", {0.5f, 0}, {0, 100}, {kRowWidth, 170});
    Element& next =
        Button(*nextPanel_, "nextButton", {0.5f, 0.5f}, {0, 0}, {420, 110}, kGreen, "", 44, kCard);
    labels_.continueLabels.push_back(&next.Child(0));
    nextPanel_->SetActive(false);
    lp.SetActive(false);
}

void GameScene::BuildMenuScreen(Element& parent) {
    Element& mp = parent.AddChild("menuPanel");
    mp.Stretch();
    menuPanel = &mp;
    Element& titleBox = Box(mp, "titleBox", {0.5f, 1}, {0, -162}, {640, 90});
    menuTitle_ = &Label(titleBox, "menuTitle", "", 64, kCard);

    scrollView_ = &Box(mp, "packScroll", {0, 0}, {0, 0}, {0, 0});
    scrollView_->Stretch();
    scrollView_->SetOffsetMax({0, -210});
    scrollView_->clipChildren = true;
    scrollView_->AddImage().color = {0, 0, 0, 0}; // catches drags between the tiles
    scrollView_->AddComponent<ScrollView>();
    packGrid_ = &Box(*scrollView_, "content", {0, 1}, {0, 0}, {0, 0});
    packGrid_->anchorMax = {1, 1};
    packGrid_->pivot = {0.5f, 1};
    auto& grid = packGrid_->AddGrid();
    grid.cellSize = {200, 262};
    grid.align = GridAlign::UpperCenter;
    grid.fitHeight = true;

    for (const PackInfo& p : assets_.Packs()) {
        Element& tile =
            Card(*packGrid_, "pack:" + std::to_string(p.id), {0, 1}, {0, 0}, {200, 262}, kCard, 30);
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
