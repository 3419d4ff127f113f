#include "app/ComfortLayout.h"

#include "app/SceneStyle.h"
#include "level/AnswerParam.h"
#include "level/LevelScript.h"
#include "menu/PlaySounds.h"
#include "platform/Engine.h"
#include "scratch/ClearImage.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sw {

// A field the large-tile layout overrides: the value the game gave it, kept to be put back. A value
// the game writes while the override stands (a new level, a turned screen) becomes the kept one.
struct ComfortLayout::Kept {
    virtual ~Kept() = default;
    virtual void Restore() = 0;
};

namespace {
template <class T> struct KeptField : ComfortLayout::Kept {
    explicit KeptField(T& f) : field(f), game(f), written(f) {}
    void Set(const T& value) {
        if (!active || !(field == written)) game = field;
        field = value;
        written = value;
        active = true;
    }
    void Restore() override {
        if (active && field == written) field = game;
        active = false;
    }
    T& field;
    T game, written;
    bool active = false;
};

constexpr float kLargeFont = 64;      // letters on tiles and slots
constexpr float kLargeClearFont = 72; // the clear control's ×
constexpr float kLargePriceFont = 32; // the hint buttons' prices
constexpr float kSideMargin = 20;     // canvas units kept free at each side of the rows
constexpr float kRowGap = 20;         // between the pool, the answer rows and the ink bar
constexpr float kTopBar = 160;        // the top bar, from the safe area's top
constexpr float kMinPicture = 200;    // the smallest picture side the large rows may leave

int Rows(int cells, int cols) {
    return cells <= 0 ? 0 : (cells + cols - 1) / cols;
}
float Extent(int count) {
    return static_cast<float>(count) * ComfortLayout::kLargeTile +
           static_cast<float>(std::max(0, count - 1)) * ComfortLayout::kGap;
}
} // namespace

// Hidden in the template so that the header needs no KeptField.
template <class T> void ComfortLayout::Set(T& field, const T& value) {
    auto& slot = kept_[static_cast<void*>(&field)];
    if (!slot) slot = std::make_unique<KeptField<T>>(field);
    static_cast<KeptField<T>&>(*slot).Set(value);
}

ComfortLayout::ComfortLayout(Engine& engine, const SceneElements& elements, const SceneComponents& components,
                             Comfort& comfort)
    : engine_(engine), e_(elements), c_(components), comfort_(comfort) {
    const int slots = e_.answerPanel->ChildCount() - 1;
    for (int i = 0; i < slots; ++i) {
        Element& slot = e_.answerPanel->Child(i);
        Element& face = slot.Child(AnswerParam::kFaceChild);
        // High contrast: a mistake shows a sign on the letter besides the red ring around it.
        Element& sign = style::Card(face, "mistakeSign:" + std::to_string(i), {1, 1}, {-13, -13}, {24, 24},
                                    style::kRed, 12);
        sign.Image()->style = ImageStyle::Circle;
        sign.Image()->raycastTarget = false;
        style::Label(sign, "mistakeSignText:" + std::to_string(i), "!", 20, style::kCard);
        sign.SetActive(false);
        mistakeSigns_.push_back(&sign);
    }

    const std::pair<Element*, bool ComfortChoices::*> switches[] = {
        {e_.largeTilesSwitch, &ComfortChoices::largeTiles},
        {e_.contrastSwitch, &ComfortChoices::highContrast},
        {e_.motionSwitch, &ComfortChoices::reducedMotion},
    };
    for (const auto& entry : switches) {
        bool ComfortChoices::*field = entry.second; // a copy: clang 14 captures no structured binding
        entry.first->Button()->onClick = [this, field] {
            ComfortChoices c = comfort_.Choices();
            c.*field = !(c.*field);
            comfort_.Set(c);
            if (c_.sounds) c_.sounds->PlayButtonSound();
            SyncSwitches();
        };
    }
    SyncSwitches();
}

ComfortLayout::~ComfortLayout() = default;

void ComfortLayout::SyncSwitches() {
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    const ComfortChoices& c = comfort_.Choices();
    const std::tuple<Element*, bool, const std::vector<std::string>*> switches[] = {
        {e_.largeTilesSwitch, c.largeTiles, &t.settingsLargeTiles},
        {e_.contrastSwitch, c.highContrast, &t.settingsContrast},
        {e_.motionSwitch, c.reducedMotion, &t.settingsMotion},
    };
    for (const auto& [button, on, name] : switches) {
        const std::string text =
            LangSystem::Text(*name, g) + LangSystem::Text(on ? t.settingsOn : t.settingsOff, g);
        TextPart& label = *button->Child(0).Text();
        if (label.text != text) label.text = text;
        button->Image()->color = on ? style::kGreen : Color{0.93f, 0.93f, 0.97f, 1};
        label.color = on ? style::kCard : style::kInk;
    }
}

void ComfortLayout::Apply() {
    SyncSwitches();
    SyncMistakeSigns();
    const Vec2 cover = e_.cover->sizeDelta;
    if (comfort_.Choices().largeTiles && c_.level && c_.level->PoolSize() > 0)
        LayOutLargeTiles();
    else
        RestoreAll();
    // The cover's touch mapping follows its size.
    if (!(e_.cover->sizeDelta == cover) && c_.clear) c_.clear->ScreenChanged();
}

void ComfortLayout::SyncMistakeSigns() {
    const bool on = comfort_.Choices().highContrast;
    for (size_t i = 0; i < mistakeSigns_.size(); ++i) {
        const Element& slot = e_.answerPanel->Child(static_cast<int>(i));
        mistakeSigns_[i]->SetActive(on && slot.Child(AnswerParam::kMistakeChild).ActiveSelf());
    }
}

void ComfortLayout::RestoreAll() {
    if (kept_.empty()) return;
    for (auto& [field, kept] : kept_)
        kept->Restore();
    kept_.clear();
}

void ComfortLayout::LayOutLargeTiles() {
    const float t = kLargeTile;
    const LevelScript& level = *c_.level;
    const Vec2 panel = e_.levelPanel->Size();
    const int cols =
        std::clamp(static_cast<int>(std::floor((panel.x - 2 * kSideMargin + kGap) / (t + kGap))), 3, 8);
    const int pool = level.PoolSize();

    // The pool: tiles row by row, the two hints in the last two cells of the last row.
    const int poolRows = Rows(pool + 2, cols);
    const float poolW = Extent(cols), poolH = Extent(poolRows);
    const float poolY = poolH / 2 + kGap; // the grid's centre above the bottom panel's bottom
    Element& grid = *e_.letterPanel;
    GridLayoutPart& g = *grid.Grid();
    Set(grid.sizeDelta, Vec2{poolW, poolH});
    Set(grid.anchoredPosition, Vec2{0, poolY});
    Set(g.cellSize, Vec2{t, t});
    Set(g.spacing, Vec2{kGap, kGap});
    Set(g.rowCount, 0);
    Set(g.columnCount, cols);
    Set(g.padding.right, 0);
    Set(g.align, GridAlign::UpperLeft);
    for (int i = 0; i < grid.ChildCount(); ++i)
        if (grid.Child(i).ChildCount() > 0 && grid.Child(i).Child(0).Text())
            Set(grid.Child(i).Child(0).Text()->fontSize, kLargeFont);

    // The hint panel stays where the level controller put it; its buttons move onto the grid's cells.
    Element& hints = *e_.helperPanel;
    for (int b = 0; b < std::min(2, hints.ChildCount()); ++b) {
        Element& h = hints.Child(b);
        const int col = cols - 2 + b;
        const Vec2 cell{-poolW / 2 + static_cast<float>(col) * (t + kGap) + t / 2,
                        poolH / 2 - static_cast<float>(poolRows - 1) * (t + kGap) - t / 2};
        Set(h.anchorMin, Vec2{0.5f, 0.5f});
        Set(h.anchorMax, Vec2{0.5f, 0.5f});
        Set(h.pivot, Vec2{0.5f, 0.5f});
        Set(h.sizeDelta, Vec2{t, t});
        Set(h.anchoredPosition, hints.RootToPoint(grid.PointToRoot(cell)));
        for (int k = 0; k < h.ChildCount(); ++k)
            if (TextPart* price = h.Child(k).Text()) Set(price->fontSize, kLargePriceFont);
    }

    // The answer row wraps into rows of at most cols cells, the clear control among them.
    Element& row = *e_.answerPanel;
    int cells = 0;
    for (int i = 0; i < row.ChildCount(); ++i)
        if (row.Child(i).ActiveSelf()) ++cells;
    cells = std::max(cells, 1);
    const int answerRows = Rows(cells, cols);
    const float answerH = Extent(answerRows), answerW = Extent(std::min(cells, cols));
    Set(row.Row()->maxPerRow, cols);
    for (int i = 0; i < row.ChildCount(); ++i) {
        Element& slot = row.Child(i);
        Set(slot.sizeDelta, Vec2{t, t});
        const bool clear = i == row.ChildCount() - 1;
        Element* label =
            clear ? (slot.ChildCount() > 0 ? &slot.Child(0) : nullptr)
                  : (slot.ChildCount() > AnswerParam::kFaceChild ? &slot.Child(AnswerParam::kFaceChild)
                                                                 : nullptr);
        if (label && label->Text()) Set(label->Text()->fontSize, clear ? kLargeClearFont : kLargeFont);
    }

    // From the bottom up: the pool, the answer rows, the ink bar (the crowd panel in its place at the
    // end), then the picture in the room left under the top bar. y from the level screen's centre.
    const float h = panel.y;
    const float downBottom = e_.downPanel->OffsetMin().y;
    const float answerCentre = downBottom + kGap + poolH + kRowGap + answerH / 2;
    Set(row.anchoredPosition, Vec2{row.anchoredPosition.x, answerCentre - h / 2});
    Set(e_.answerGlow->anchoredPosition, Vec2{e_.answerGlow->anchoredPosition.x, answerCentre - h / 2});
    Set(e_.answerGlow->sizeDelta, Vec2{answerW + 40, answerH + 40});
    const float inkCentre = answerCentre + answerH / 2 + kRowGap + e_.coinsPanel->sizeDelta.y / 2;
    for (Element* e : {e_.coinsPanel, e_.networkPanel})
        Set(e->anchoredPosition, Vec2{e->anchoredPosition.x, inkCentre - h / 2});
    const float crowdTop = inkCentre + (1 - e_.networkPanel->pivot.y) * e_.networkPanel->sizeDelta.y;
    const float room = h - kTopBar - crowdTop - 12;
    const float side = std::clamp(room - 24, kMinPicture, 610.0f);
    Set(e_.pictureCard->anchoredPosition, Vec2{0, -(kTopBar + room / 2)});
    Set(e_.pictureCard->sizeDelta, Vec2{side + 24, side + 24});
    Set(e_.picture->sizeDelta, Vec2{side, side});
    Set(e_.cover->sizeDelta, Vec2{side / 2, side / 2});
}

} // namespace sw
