// The level screen's elements and layout. Sizes are canvas units of a 720-wide (or 1280-high) canvas.
#include "level/LevelView.h"

#include "level/AnswerParam.h"
#include "level/CrowdChart.h"
#include "level/LetterParam.h"
#include "level/SceneStyle.h"
#include "level/WordRule.h"
#include "platform/Engine.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>

namespace sw {

using namespace style;

namespace {
constexpr int kIndicators = 5; // coin indicators on the ink bar

// Fonts: plain, and with large tiles.
constexpr float kTileFont = 46, kFaceFont = 44, kClearFont = 54, kPriceFont = 26;
constexpr float kLargeFont = 64, kLargeClearFont = 72, kLargePriceFont = 32;

// The pool's grid and the hint buttons as built; the plain layout puts them back.
constexpr Vec2 kGridSize{LevelView::kRowWidth, 170}, kGridPos{0, 100};
constexpr Vec2 kHintColumnSize{80, 170}, kHintColumnPos{0, 100};
constexpr Vec2 kNextPos{0, 100};
constexpr Vec2 kHint1Anchor{0, 1}, kHint1Pos{45, -40}, kHint2Anchor{0, 0}, kHint2Pos{45, 40};

// The top bar's height from the safe area's top, and what the picture card keeps free around it.
constexpr float kTopBar = 160;
constexpr float kSideMargin = 20;      // large tiles: canvas units kept free at each side of the rows
constexpr float kRowGap = 20;          // large tiles: between the pool, the answer rows and the ink bar
constexpr float kMinPicture = 200;     // large tiles: the smallest picture side the rows may leave
constexpr float kLandscapeRowGap = 60; // landscape: between the answer rows and the pool
constexpr float kLandscapeMargin = 60; // landscape: kept free at each side of the picture card

int Rows(int cells, int cols) {
    return cells <= 0 ? 0 : (cells + cols - 1) / cols;
}
// Length of `count` large tiles in a line with their gaps.
float Extent(int count) {
    return static_cast<float>(count) * LevelView::kLargeTile +
           static_cast<float>(std::max(0, count - 1)) * LevelView::kGap;
}

void SetFont(Element* e, float size) {
    if (e && e->Text()) e->Text()->fontSize = size;
}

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

// --- Building --------------------------------------------------------------------------------------

LevelView& LevelView::Build(Element& parent, int slotCount) {
    Element& lp = parent.AddChild("levelPanel");
    lp.Stretch();
    LevelView& v = lp.AddComponent<LevelView>();
    v.screen = &lp;
    v.BuildTopBar();
    v.BuildPicture();
    v.BuildInkBar();
    v.BuildAnswerRow(slotCount);
    v.BuildPool();
    lp.SetActive(false);
    return v;
}

void LevelView::BuildTopBar() {
    // Leave-level button, pack name with its picture; the coin counter is the scene's, shared by both
    // screens.
    Element& lp = *screen;
    menuButton = &Button(lp, "menuButton", {0, 1}, {64, -60}, {92, 92}, kTranslucent, "‹", 64, kCard);
    Element& packCard = Card(lp, "packCard", {0.5f, 1}, {-62, -60}, {330, 84}, kTranslucent, 42);
    packImage = &Box(packCard, "packImage", {0, 0.5f}, {44, 0}, {68, 68});
    packImage->AddImage().raycastTarget = false;
    packImage->Image()->preserveAspect = true;
    cardText = &Label(packCard, "cardText", "", 34, kCard, TextAlign::Left);
    cardText->SetOffsetMin({90, 8});
    cardText->SetOffsetMax({-16, -8});
    levelText = &Label(Box(lp, "levelTextBox", {0.5f, 1}, {0, -128}, {300, 44}), "levelText", "", 30,
                       {1, 1, 1, 0.8f});
}

void LevelView::BuildPicture() {
    Element& card = Card(*screen, "pictureCard", {0.5f, 1}, {0, 0}, {0, 0}, kCard, 34);
    pictureCard = &card;
    picture = &Box(card, "picture", {0.5f, 0.5f}, {0, 0}, {0, 0});
    picture->AddImage().raycastTarget = false;
    // The cover's own rect is half the picture, shown at scale 2: its touch mapping measures from the
    // centre by the rect's width, so the shown edge is where a touch reaches the cover's edge.
    cover = &Box(card, "cover", {0.5f, 0.5f}, {0, 0}, {0, 0});
    cover->localScale = {2, 2, 1};
    cover->AddImage();
    // The cover's size is known from the start: the cover's component measures it when it is created.
    LayOutPictureCard();
}

void LevelView::BuildInkBar() {
    coinsPanel = &Box(*screen, "coinsPanel", {0.5f, 0.5f}, {0, 0}, {600, 60});
    inkBar = &Card(*coinsPanel, "inkBar", {0.5f, 0.5f}, {0, 0}, {600, 26}, {0, 0, 0, 0.28f}, 13);
    inkBar->Image()->raycastTarget = false;
    inkFill = &Card(*inkBar, "inkFill", {0.5f, 0.5f}, {0, 0}, {600, 26}, kGold, 13);
    inkFill->Image()->fillMethod = FillMethod::Horizontal;
    inkFill->Image()->raycastTarget = false;
    for (int i = 0; i < kIndicators; ++i) {
        Element& c = Coin(*coinsPanel, "indicator:" + std::to_string(i), 52);
        c.anchoredPosition = {-300 + (i + 1) * 120.0f - 26, 0};
        indicators.push_back(&c);
    }
}

void LevelView::BuildAnswerRow(int slotCount) {
    // A soft warm light behind the solved word: brightest along the row, fading to nothing at its
    // edges, so that the blue shows through instead of a flat grey pill.
    answerGlow = &Box(*screen, "answerGlow", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 140});
    ImagePart& glow = answerGlow->AddImage();
    glow.sprite = GlowSprite();
    glow.color = {1, 0.9f, 0.55f, 1};
    glow.raycastTarget = false;
    answerGlow->SetActive(false);
    answerPanel = &Box(*screen, "answerPanel", {0.5f, 0.5f}, {0, 0}, {kRowWidth, 90});
    answerPanel->AddRow().spacing = kGap;
    for (int i = 0; i < slotCount; ++i) {
        Element& slot = Card(*answerPanel, "slot:" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {70, 70},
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
        t.fontSize = kFaceFont;
        face.localScale = {0, 0, 0};
        slot.AddComponent<AnswerParam>();
        slots.push_back(&slot);
    }
    clear = &Card(*answerPanel, "clear", {0.5f, 0.5f}, {0, 0}, {70, 70}, kRed, 18);
    clear->AddButton();
    Label(*clear, "clearLabel", "×", kClearFont, kCard);

    // Crowd statistics, shown at the level end where the ink bar was, above the answer row's glow.
    // The layout puts it where the ink bar was, 95 units above the answer row; hung a quarter of its
    // height below that point it fits between the picture card (62 units above) and the glow (70
    // units around the row's centre), touching neither.
    networkPanel = &Card(*screen, "networkPanel", {0.5f, 0.5f}, {0, 0}, {660, 75}, kCard, 22);
    networkPanel->pivot = {0.5f, 0.25f};
    crowdText = &Label(*networkPanel, "crowdText", "", 24, kInk);
    crowdText->SetOffsetMin({16, 3});
    crowdText->SetOffsetMax({-16, -3});
    chart = &CrowdChart::Build(*networkPanel);
    crowdChart = &chart->GetElement();
    networkPanel->SetActive(false);
}

void LevelView::BuildPool() {
    // The letter grid and the hint column sit in the bottom panel, whose bottom edge the banner lifts;
    // its top stays, and what it holds sits on its bottom.
    Element& down = Box(*screen, "downPanel", {0, 0}, {0, 0}, {0, 0});
    down.anchorMax = {1, 0};
    down.pivot = {0.5f, 0};
    down.SetOffsetMin({0, 30});
    down.SetOffsetMax({0, 330});
    downPanel = &down;
    letterPanel = &Box(down, "letterPanel", {0.5f, 0}, kGridPos, kGridSize);
    auto& grid = letterPanel->AddGrid();
    grid.spacing = {kGap, kGap};
    grid.align = GridAlign::MiddleCenter;
    grid.rowCount = 2; // half the pool in each row, next to the hint column
    for (int i = 0; i < kTiles; ++i) {
        Element& tile =
            Card(*letterPanel, "letter:" + std::to_string(i), {0, 1}, {0, 0}, {70, 70}, kCard, 18);
        tile.AddButton();
        Label(tile, "letterLabel:" + std::to_string(i), "", kTileFont, kInk);
        tile.AddComponent<LetterParam>();
        tiles.push_back(&tile);
    }
    helperPanel = &Box(down, "helperPanel", {0.5f, 0}, kHintColumnPos, kHintColumnSize);
    // The hint buttons show their price: a coin and the number (the controller gives the numbers).
    hint1 = &Card(*helperPanel, "hint1", kHint1Anchor, kHint1Pos, {70, 70}, kTeal, 18);
    hint1->AddButton();
    hint2 = &Card(*helperPanel, "hint2", kHint2Anchor, kHint2Pos, {70, 70}, kViolet, 18);
    hint2->AddButton();
    for (Element* h : {hint1, hint2}) {
        h->pivot = {0.5f, 0.5f};
        Element& coin = Coin(*h, h->Name() + "Coin", 24);
        coin.anchorMin = coin.anchorMax = {0.5f, 1};
        coin.anchoredPosition = {0, -18};
        Element& price = Box(*h, h->Name() + "Price", {0.5f, 0}, {0, 22}, {70, 34});
        price.AddText().fontSize = kPriceFont;
        price.Text()->color = kCard;
    }

    // After the reward: the button that goes on to the next level.
    nextPanel = &Box(down, "nextPanel", {0.5f, 0}, kNextPos, {kRowWidth, 170});
    nextButton =
        &Button(*nextPanel, "nextButton", {0.5f, 0.5f}, {-110, 0}, {400, 110}, kGreen, "", 44, kCard);
    nextPanel->SetActive(false);
}

// --- Handles ----------------------------------------------------------------------------------------

Element* LevelView::Slot(int i) const {
    return i >= 0 && i < SlotCount() ? slots[static_cast<size_t>(i)] : nullptr;
}

Element* LevelView::Tile(int i) const {
    return i >= 0 && i < TileCount() ? tiles[static_cast<size_t>(i)] : nullptr;
}

AnswerParam* LevelView::Answer(int i) const {
    Element* slot = Slot(i);
    return slot ? slot->GetComponent<AnswerParam>() : nullptr;
}

LetterParam* LevelView::Letter(int i) const {
    Element* tile = Tile(i);
    return tile ? tile->GetComponent<LetterParam>() : nullptr;
}

void LevelView::SetTileLabel(int i, const std::string& text) {
    Element* tile = Tile(i);
    if (tile && tile->ChildCount() > 0 && tile->Child(0).Text()) tile->Child(0).Text()->text = text;
}

void LevelView::SetHintPrices(int oneLetter, int wholeWord) {
    hint1->Child(1).Text()->text = std::to_string(oneLetter);
    hint2->Child(1).Text()->text = std::to_string(wholeWord);
}

bool LevelView::WordHintTappable() const {
    return hint2 && hint2->Button() && hint2->Button()->interactable;
}

void LevelView::SetWordHintTappable(bool on) {
    if (hint2 && hint2->Button()) hint2->Button()->interactable = on;
}

// --- Layout -------------------------------------------------------------------------------------------

float LevelView::CellSize(float width, int count) {
    const float n = static_cast<float>(count);
    return std::clamp((width - kGap * n) / (n + 1), 0.0f, kMaxTile);
}

void LevelView::SetLevelShape(int letters, int pool) {
    letters_ = letters;
    pool_ = pool;
}

LevelView::Arrangement LevelView::ArrangementFor(const ScreenInfo& screen, float canvasScale) {
    const float ratio = screen.pixelRatio > 0 ? screen.pixelRatio : 1;
    if (!screen.touch || screen.width <= screen.height || kMaxTile * canvasScale / ratio >= kLeastTilePoints)
        return Arrangement::Column;
    // Sideways and too small in the column: a tablet has the room to spread the level across the
    // screen (in large tiles that a finger still taps), a phone does not.
    const float shorter = static_cast<float>(std::min(screen.width, screen.height)) / ratio;
    if (shorter < kPhoneSide || kLargeTile * canvasScale / ratio < kLeastTilePoints)
        return Arrangement::TurnUpright;
    return Arrangement::Landscape;
}

void LevelView::LayOut() {
    Engine& engine = GetEngine();
    arrangement_ = ArrangementFor(engine.Screen(), engine.CanvasScaleFactor());
    FitScreen();
    LayOutPlain();
    if (arrangement_ == Arrangement::Landscape)
        LayOutLandscape();
    else if (largeTiles_ && pool_ > 0)
        LayOutLarge();
    // The sentence keeps the panel's left part while the histogram takes its right.
    const float textRight = crowdChart->ActiveSelf() ? 16 + CrowdChart::kWidth + 12 : 16;
    crowdText->SetOffsetMax({-textRight, -3});
}

void LevelView::FitScreen() {
    // The column: the screen fills its parent (the stage's safe area). Landscape: the whole screen's
    // safe area, past the stage's sides.
    screen->SetAnchors({0, 0}, {1, 1});
    if (arrangement_ != Arrangement::Landscape || !screen->Parent()) return;
    Engine& engine = GetEngine();
    const Rect p = engine.ScreenRect(*screen->Parent());
    if (!(p.width > 0) || !(p.height > 0)) return;
    const ScreenInfo& s = engine.Screen();
    Rect a = s.safeArea;
    if (!(a.width > 0) || !(a.height > 0))
        a = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    screen->SetAnchors({(a.x - p.x) / p.width, (a.y - p.y) / p.height},
                       {(a.XMax() - p.x) / p.width, (a.YMax() - p.y) / p.height});
}

void LevelView::SetPicture(float side, Vec2 at) {
    pictureCard->anchoredPosition = at;
    pictureCard->sizeDelta = {side + 24, side + 24};
    picture->sizeDelta = {side, side};
    cover->sizeDelta = {side / 2, side / 2};
}

void LevelView::LayOutPictureCard() {
    Engine& engine = GetEngine();
    const Rect& safe = engine.Stage().safeArea;
    const float h = safe.height / engine.CanvasScaleFactor(); // the level screen's height
    const float inkBarFromTop = 3 * h / 4 - 165;              // where the plain layout puts the ink bar
    const float room = inkBarFromTop - 62 - kTopBar;          // leaves the crowd panel room below the card
    SetPicture(std::clamp(room - 24, 320.0f, 610.0f), {0, -(kTopBar + room / 2)});
}

void LevelView::LayOutPlain() {
    LayOutPictureCard();
    // The rows keep their x; their height below the centre follows the screen's height.
    const float h = screen->GetRect().height;
    for (Element* e : {coinsPanel, networkPanel})
        e->anchoredPosition = {0, StatisticsY(h)};
    for (Element* e : {answerPanel, answerGlow})
        e->anchoredPosition = {0, AnswerY(h)};
    nextPanel->anchoredPosition = kNextPos;

    // Both rows share the answer row's width: n slots and the clear control; half the pool per row of
    // tiles, and the hint column.
    const float width = answerPanel->Size().x;
    answerSize_ = CellSize(width, letters_);
    letterSize_ = CellSize(width, pool_ / 2);
    answerPanel->Row()->maxPerRow = 0;
    for (Element* slot : slots) {
        slot->SetSize({answerSize_, answerSize_});
        SetFont(&slot->Child(AnswerParam::kFaceChild), kFaceFont);
    }
    clear->SetSize({answerSize_, answerSize_});
    SetFont(&clear->Child(0), kClearFont);
    // The glow spans the word's slots and the room of one more, two slots high.
    const float n = static_cast<float>(letters_);
    answerGlow->SetSize({answerSize_ * (n + 1) + kGap * n - kGap, 2 * answerSize_});

    // The grid keeps a right inset of one cell for the hint column.
    const int rightInset = Nearest(letterSize_ + kGap);
    letterPanel->sizeDelta = kGridSize;
    letterPanel->anchoredPosition = kGridPos;
    GridLayoutPart& grid = *letterPanel->Grid();
    grid.cellSize = {letterSize_, letterSize_};
    grid.spacing = {kGap, kGap};
    grid.rowCount = 2;
    grid.columnCount = 0;
    grid.padding.right = rightInset;
    grid.align = GridAlign::MiddleCenter;
    for (Element* tile : tiles)
        SetFont(&tile->Child(0), kTileFont);

    // The hint column starts at the tiles' right edge. The tiles, two rows of pool / 2 with kGap
    // between them, are centred in the room the inset leaves, so their right edge lies half their
    // row's width right of the grid's centre, less half the inset.
    const float l = static_cast<float>(pool_);
    const float halfRow = letterSize_ * l * 0.25f + (l * 0.5f - 1) * (kGap * 0.5f);
    helperPanel->sizeDelta = kHintColumnSize;
    helperPanel->anchoredPosition = kHintColumnPos;
    helperPanel->SetOffsetMin({halfRow - static_cast<float>(rightInset) * 0.5f, helperPanel->OffsetMin().y});
    const std::pair<Element*, std::pair<Vec2, Vec2>> hints[] = {{hint1, {kHint1Anchor, kHint1Pos}},
                                                                {hint2, {kHint2Anchor, kHint2Pos}}};
    for (const auto& [hint, place] : hints) {
        hint->anchorMin = hint->anchorMax = place.first;
        hint->pivot = {0.5f, 0.5f};
        hint->anchoredPosition = place.second;
        hint->SetSize({letterSize_, letterSize_});
        SetFont(&hint->Child(1), kPriceFont);
    }
}

Vec2 LevelView::SizeLargePool(int cols) {
    // Tiles row by row, the two hints in the last two cells of the last row.
    const float t = kLargeTile;
    const Vec2 size{Extent(cols), Extent(Rows(pool_ + 2, cols))};
    GridLayoutPart& g = *letterPanel->Grid();
    letterPanel->sizeDelta = size;
    g.cellSize = {t, t};
    g.spacing = {kGap, kGap};
    g.rowCount = 0;
    g.columnCount = cols;
    g.padding.right = 0;
    g.align = GridAlign::UpperLeft;
    for (Element* tile : tiles)
        SetFont(&tile->Child(0), kLargeFont);
    return size;
}

void LevelView::PlaceLargeHints(int cols) {
    // The hint column stays where the plain layout put it; its buttons move onto the grid's last cells.
    const float t = kLargeTile;
    const Vec2 pool = letterPanel->sizeDelta;
    const int poolRows = Rows(pool_ + 2, cols);
    for (int b = 0; b < 2; ++b) {
        Element& h = *(b == 0 ? hint1 : hint2);
        const int col = cols - 2 + b;
        const Vec2 cell{-pool.x / 2 + static_cast<float>(col) * (t + kGap) + t / 2,
                        pool.y / 2 - static_cast<float>(poolRows - 1) * (t + kGap) - t / 2};
        h.anchorMin = {0.5f, 0.5f};
        h.anchorMax = {0.5f, 0.5f};
        h.pivot = {0.5f, 0.5f};
        h.sizeDelta = {t, t};
        h.anchoredPosition = helperPanel->RootToPoint(letterPanel->PointToRoot(cell));
        SetFont(&h.Child(1), kLargePriceFont);
    }
}

Vec2 LevelView::SizeLargeAnswer(int cols) {
    // The answer row wraps into rows of at most cols cells, the clear control among them, the rows of
    // equal length (STRAW / BERRY), never a long row and a stub (STRAWB / ERRY).
    const float t = kLargeTile;
    Element& row = *answerPanel;
    int cells = 0;
    for (int i = 0; i < row.ChildCount(); ++i)
        if (row.Child(i).ActiveSelf()) ++cells;
    cells = std::max(cells, 1);
    const int rows = Rows(cells, cols);
    const int perRow = (cells + rows - 1) / rows;
    row.Row()->maxPerRow = perRow;
    for (Element* slot : slots) {
        slot->sizeDelta = {t, t};
        SetFont(&slot->Child(AnswerParam::kFaceChild), kLargeFont);
    }
    clear->sizeDelta = {t, t};
    SetFont(&clear->Child(0), kLargeClearFont);
    return {Extent(std::min(cells, perRow)), Extent(rows)};
}

void LevelView::LayOutLarge() {
    const Vec2 panel = screen->Size();
    const int cols = std::clamp(
        static_cast<int>(std::floor((panel.x - 2 * kSideMargin + kGap) / (kLargeTile + kGap))), 3, 8);

    const Vec2 pool = SizeLargePool(cols);
    letterPanel->anchoredPosition = {0,
                                     pool.y / 2 + kGap}; // the grid's centre above the bottom panel's bottom
    PlaceLargeHints(cols);
    const Vec2 answer = SizeLargeAnswer(cols);

    // From the bottom up: the pool, the answer rows, the ink bar (the crowd panel in its place at the
    // end), then the picture in the room left under the top bar. y from the level screen's centre.
    const float h = panel.y;
    const float downBottom = downPanel->OffsetMin().y;
    // The room kept: for the pack's longest word and its pool, whatever this level needs, so that the
    // picture keeps one size from level to level; the answer rows in the middle of theirs.
    const int longest = std::max(packLongest_, letters_);
    const float keptPool = std::max(pool.y, Extent(Rows(WordRule::PoolSizeFor(longest) + 2, cols)));
    const float keptAnswer = std::max(answer.y, Extent(Rows(longest + 1, cols)));
    const float answerCentre = downBottom + kGap + keptPool + kRowGap + keptAnswer / 2;
    answerPanel->anchoredPosition.y = answerCentre - h / 2;
    answerGlow->anchoredPosition.y = answerCentre - h / 2;
    answerGlow->sizeDelta = {answer.x + 40, answer.y + 40};
    const float inkCentre = answerCentre + keptAnswer / 2 + kRowGap + coinsPanel->sizeDelta.y / 2;
    for (Element* e : {coinsPanel, networkPanel})
        e->anchoredPosition.y = inkCentre - h / 2;
    const float crowdTop = inkCentre + (1 - networkPanel->pivot.y) * networkPanel->sizeDelta.y;
    const float room = h - kTopBar - crowdTop - 12;
    SetPicture(std::clamp(room - 24, kMinPicture, 610.0f), {0, -(kTopBar + room / 2)});
}

void LevelView::LayOutLandscape() {
    // Two halves between the top bar and the bottom panel's bottom (which the banner lifts): the
    // picture over its ink bar on the left, the answer rows over the pool on the right, each block
    // centred in its half. x and y from the level screen's centre.
    const Vec2 panel = screen->Size();
    const float half = panel.x / 2, h = panel.y;
    const float bottom = downPanel->OffsetMin().y, top = h - kTopBar;
    const float left = -half / 2, right = half / 2;

    const int cols =
        std::clamp(static_cast<int>(std::floor((half - 2 * kSideMargin + kGap) / (kLargeTile + kGap))), 3, 8);
    const Vec2 pool = SizeLargePool(cols);
    const Vec2 answer = SizeLargeAnswer(cols);
    const float rows = answer.y + kLandscapeRowGap + pool.y;
    const float rowsBottom = bottom + std::max(kGap, (top - bottom - rows) / 2);
    const float poolCentre = rowsBottom + pool.y / 2;
    const float answerCentre = rowsBottom + pool.y + kLandscapeRowGap + answer.y / 2;
    letterPanel->anchoredPosition = {right, poolCentre - bottom};
    PlaceLargeHints(cols);
    // The next-level button in the pool's place at the level end.
    nextPanel->anchoredPosition = {right, poolCentre - bottom};
    answerPanel->anchoredPosition = {right, answerCentre - h / 2};
    answerGlow->anchoredPosition = {right, answerCentre - h / 2};
    answerGlow->sizeDelta = {answer.x + 40, answer.y + 40};

    // The picture card, then the crowd panel 12 units below it, centred on the ink bar; the ink bar's
    // bottom is the block's.
    const float crowdAbove = (1 - networkPanel->pivot.y) * networkPanel->sizeDelta.y;
    const float inkBelow = coinsPanel->sizeDelta.y / 2;
    const float below = 12 + crowdAbove + inkBelow;
    const float widest = half - 2 * kLandscapeMargin - 24;
    const float side =
        std::clamp(std::min(top - bottom - 2 * kRowGap - below - 24, widest), kMinPicture, widest);
    const float block = side + 24 + below;
    const float blockBottom = bottom + std::max(kRowGap, (top - bottom - block) / 2);
    const float inkCentre = blockBottom + inkBelow;
    for (Element* e : {coinsPanel, networkPanel})
        e->anchoredPosition = {left, inkCentre - h / 2};
    SetPicture(side, {left, -(h - (blockBottom + block - (side + 24) / 2))});
}

} // namespace sw
