// The scene's elements. Index:
//   1. background, safe area root, shared top bar
//   2. level screen (picture card and cover, ink bar, answer row, letter grid, hint column, next panel)
//   3. menu screen (title, pack grid in a scroll view)
//   4. panels (settings, language menu, coins, unlock, daily bonus, win) and the fade overlay
// Sizes are canvas units of a 720-wide (or 1280-high) canvas.
#include "app/SceneBuilder.h"

#include "app/SceneLayout.h"
#include "app/SceneStyle.h"
#include "platform/Animator.h"
#include "platform/ScrollView.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>

namespace sw {

using namespace style;

namespace {
constexpr int kSlots = 16;       // answer slots: the longest word the row takes
constexpr int kTiles = 16;       // letter tiles in the pool
constexpr int kIndicators = 5;   // coin indicators on the ink bar
constexpr float kRowWidth = 680; // answer row and letter grid

// A white light whose alpha falls off softly away from a line along the middle (a stadium of 4 : 1),
// stretched over the glow's rectangle: the falloff keeps soft whatever the word's length.
SpriteRef GlowSprite() {
    constexpr int kW = 256, kH = 64;
    constexpr float kR = kH / 2.0f;
    auto texture = std::make_shared<Texture>(kW, kH);
    std::vector<Color> pixels(static_cast<size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float dx = std::max({kR - px, 0.0f, px - (kW - kR)});
            const float d = std::sqrt(dx * dx + (py - kR) * (py - kR)) / kR;
            // Full along the slots (they cover the middle half), then fading out to the edge.
            const float a = std::clamp((1 - d) * 2, 0.0f, 1.0f);
            pixels[static_cast<size_t>(y * kW + x)] = {1, 1, 1, a * a * (3 - 2 * a)};
        }
    texture->SetPixels(pixels);
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "glow";
    sprite->texture = std::move(texture);
    return sprite;
}
} // namespace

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
    Element& lp = parent.AddChild("levelPanel");
    lp.Stretch();
    e_.levelPanel = &lp;

    // Top bar: leave-level button, pack name with its picture; the coin counter is shared (top layer).
    e_.menuButton = &Button(lp, "menuButton", {0, 1}, {64, -60}, {92, 92}, kTranslucent, "‹", 64, kCard);
    Element& packCard = Card(lp, "packCard", {0.5f, 1}, {-62, -60}, {330, 84}, kTranslucent, 42);
    e_.packImage = &Box(packCard, "packImage", {0, 0.5f}, {44, 0}, {68, 68});
    e_.packImage->AddImage().raycastTarget = false;
    e_.packImage->Image()->preserveAspect = true;
    e_.cardText = &Label(packCard, "cardText", "", 34, kCard, TextAlign::Left);
    e_.cardText->SetOffsetMin({90, 8});
    e_.cardText->SetOffsetMax({-16, -8});
    e_.levelText = &Label(Box(lp, "levelTextBox", {0.5f, 1}, {0, -128}, {300, 44}), "levelText", "", 30,
                          {1, 1, 1, 0.8f});

    // The picture card, sized for the screen by LayOutPictureCard.
    Element& card = Card(lp, "pictureCard", {0.5f, 1}, {0, 0}, {0, 0}, kCard, 34);
    e_.pictureCard = &card;
    e_.picture = &Box(card, "picture", {0.5f, 0.5f}, {0, 0}, {0, 0});
    e_.picture->AddImage().raycastTarget = false;
    // The cover's own rect is half the picture, shown at scale 2: its touch mapping measures from the
    // centre by the rect's width, so the shown edge is where a touch reaches the cover's edge.
    e_.cover = &Box(card, "cover", {0.5f, 0.5f}, {0, 0}, {0, 0});
    e_.cover->localScale = {2, 2, 1};
    e_.cover->AddImage();
    LayOutPictureCard(engine_, e_);

    // Ink bar with its five coin indicators (placed by the layout component).
    e_.coinsPanel = &Box(lp, "coinsPanel", {0.5f, 0.5f}, {0, 0}, {600, 60});
    e_.inkBar = &Card(*e_.coinsPanel, "inkBar", {0.5f, 0.5f}, {0, 0}, {600, 26}, {0, 0, 0, 0.28f}, 13);
    e_.inkBar->Image()->raycastTarget = false;
    e_.inkFill = &Card(*e_.inkBar, "inkFill", {0.5f, 0.5f}, {0, 0}, {600, 26}, kGold, 13);
    e_.inkFill->Image()->fillMethod = FillMethod::Horizontal;
    e_.inkFill->Image()->raycastTarget = false;
    for (int i = 0; i < kIndicators; ++i) {
        Element& c = Coin(*e_.coinsPanel, "indicator:" + std::to_string(i), 52);
        c.anchoredPosition = {-300 + (i + 1) * 120.0f - 26, 0};
        e_.indicators.push_back(&c);
    }

    // Answer row: a glow behind it, 16 slots and the clear control.
    // A soft warm light behind the solved word: brightest along the row, fading to nothing at its
    // edges, so that the blue shows through instead of a flat grey pill.
    e_.answerGlow = &Box(lp, "answerGlow", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 140});
    ImagePart& glow = e_.answerGlow->AddImage();
    glow.sprite = GlowSprite();
    glow.color = {1, 0.9f, 0.55f, 1};
    glow.raycastTarget = false;
    e_.answerGlow->SetActive(false);
    e_.answerPanel = &Box(lp, "answerPanel", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 90});
    e_.answerPanel->AddRow().spacing = 10;
    for (int i = 0; i < kSlots; ++i) {
        Element& slot = Card(*e_.answerPanel, "slot:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {70, 70},
                             {1, 1, 1, 0.18f}, 16);
        slot.AddButton();
        Element& marker =
            Card(slot, "slotMarker:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {0, 0}, kRed, 20);
        // A ring that stays inside half the slot spacing, so neighbouring rings never touch.
        marker.Stretch();
        marker.SetOffsetMin({-3.5f, -3.5f});
        marker.SetOffsetMax({3.5f, 3.5f});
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
    Element& clear = Card(*e_.answerPanel, "clear", {0.5f, 0.5f}, {0, 0}, {70, 70}, kRed, 18);
    clear.AddButton();
    Label(clear, "clearLabel", "×", 54, kCard);

    // Letter grid and hint column sit in the bottom panel, which the banner lifts.
    // Crowd statistics, shown at the level end where the ink bar was, above the answer row's glow.
    // The layout component puts it where the ink bar was, 95 units above the answer row; hung a
    // quarter of its height below that point it fits between the picture card (62 units above) and
    // the glow (70 units around the row's centre), touching neither.
    e_.networkPanel = &Card(lp, "networkPanel", {0.5f, 0.5f}, {0, 0}, {660, 75}, kCard, 22);
    e_.networkPanel->pivot = {0.5f, 0.25f};
    Element& crowd = Label(*e_.networkPanel, "crowdText", "", 24, kInk);
    crowd.SetOffsetMin({16, 3});
    crowd.SetOffsetMax({-16, -3});
    e_.networkPanel->SetActive(false);

    // The banner lifts this panel's bottom edge; its top stays, and what it holds sits on its bottom.
    Element& down = Box(lp, "downPanel", {0, 0}, {0, 0}, {0, 0});
    down.anchorMax = {1, 0};
    down.pivot = {0.5f, 0};
    down.SetOffsetMin({0, 30});
    down.SetOffsetMax({0, 330});
    e_.downPanel = &down;
    e_.letterPanel = &Box(down, "letterPanel", {0.5f, 0}, {0, 100}, {kRowWidth, 170});
    auto& grid = e_.letterPanel->AddGrid();
    grid.spacing = {10, 10};
    grid.align = GridAlign::MiddleCenter;
    grid.rowCount = 2; // half the pool in each row, next to the hint column
    for (int i = 0; i < kTiles; ++i) {
        Element& tile =
            Card(*e_.letterPanel, "letter:" + std::to_string(i), {0, 1}, {0, 0}, {70, 70}, kCard, 18);
        tile.AddButton();
        Element& l = Label(tile, "letterLabel:" + std::to_string(i), "", 46, kInk);
        (void)l;
    }
    e_.helperPanel = &Box(down, "helperPanel", {0.5f, 0}, {0, 100}, {80, 170});
    // The hint buttons show their price: a coin and the number (30 for a letter, 60 for the word).
    Element& h1 = Card(*e_.helperPanel, "hint1", {0, 1}, {45, -40}, {70, 70}, kTeal, 18);
    h1.AddButton();
    Element& h2 = Card(*e_.helperPanel, "hint2", {0, 0}, {45, 40}, {70, 70}, kViolet, 18);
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
    e_.nextPanel = &Box(down, "nextPanel", {0.5f, 0}, {0, 100}, {kRowWidth, 170});
    e_.nextButton =
        &Button(*e_.nextPanel, "nextButton", {0.5f, 0.5f}, {-110, 0}, {400, 110}, kGreen, "", 44, kCard);
    e_.labels.continueLabels.push_back(&e_.nextButton->Child(0));
    e_.nextPanel->SetActive(false);
    lp.SetActive(false);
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
