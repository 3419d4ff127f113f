/*
 * Builds a hidden panel with a cell for every level, then shows the solved ones from the stored
 * progress. Build has to run once before Open, as it makes the elements and binds the clicks. Open
 * switches cells on or off, places them and sets their words; a tap on a cell goes to ShowLarge,
 * which copies its picture and word to the large view. BeforeFrame does the gradual decoding and
 * tells its caller which pictures are in use.
 */
#include "app/Album.h"

#include "level/SceneStyle.h"
#include "menu/PackParam.h"
#include "menu/PlaySounds.h"
#include "platform/Engine.h"
#include "platform/ScrollView.h"
#include "platform/Split.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

#include <algorithm>

namespace sw {

using namespace style;

// All four are held by reference and must outlive the album. The sounds and pack entries are
// looked up at each use, so they may be filled in after construction.
Album::Album(Engine& engine, const Assets& assets, const SceneElements& elements,
             const SceneComponents& components)
    : engine_(engine), assets_(assets), e_(elements), c_(components) {}

void Album::Build(Element& menuPanel, Element& parent) {
    // The menu's button: a small stack of two pictures, drawn from shapes.
    Element& button =
        Button(menuPanel, "albumButton", {0, 1}, {170, -60}, {92, 92}, kTranslucent, "", 0, kCard);
    for (int i = 0; i < 2; ++i) {
        Element& frame =
            Card(button, "albumIcon" + std::to_string(i), {0.5f, 0.5f}, {i ? 5.0f : -5.0f, i ? -5.0f : 5.0f},
                 {40, 34}, i ? kCard : Color{1, 1, 1, 0.55f}, 6);
        // Keeps the frame from taking taps meant for the button.
        frame.Image()->raycastTarget = false;
    }
    Element& sun = Coin(button.Child(1), "albumIconSun", 12);
    sun.anchoredPosition = {8, 6};

    // The panel: a card over the whole safe area, its list in a scroll view.
    panel_ = &parent.AddChild("albumPanel");
    panel_->Stretch();
    panel_->AddImage().color = kShade;
    Element& card = Card(*panel_, "albumCard", {0.5f, 0.5f}, {0, 0}, {0, 0}, kCard, 36);
    card.Stretch();
    // The card was made with size zero; Stretch and these offsets give it its size, 20 units in
    // from the sides and 30 from top and bottom.
    card.SetOffsetMin({20, 30});
    card.SetOffsetMax({-20, -30});
    Element& titleBox = Box(card, "albumTitleBox", {0.5f, 1}, {0, -66}, {480, 70});
    title_ = &Label(titleBox, "albumTitle", "", 44, kInk);
    Element& close =
        Button(card, "albumClose", {1, 1}, {-46, -46}, {72, 72}, {0.93f, 0.93f, 0.97f, 1}, "×", 48, kMuted);
    // The scene gives the close control its click (app/PanelTable).
    close.Button()->onClick = [this] { panel_->SetActive(false); };
    view_ = &Box(card, "albumScroll", {0, 0}, {0, 0}, {0, 0});
    view_->Stretch();
    view_->SetOffsetMin({0, 20});
    // Leaves 124 units free at the top, clear of the title box, which ends at 66 + 35 = 101.
    view_->SetOffsetMax({0, -124});
    view_->clipChildren = true;
    view_->AddImage().color = {0, 0, 0, 0}; // catches drags between the pictures
    view_->AddComponent<ScrollView>();
    content_ = &Box(*view_, "albumContent", {0, 1}, {0, 0}, {0, 0});
    // Anchored along the view's top edge with the pivot on top, so the width follows the view and
    // the height that Open sets extends downwards.
    content_->anchorMax = {1, 1};
    content_->pivot = {0.5f, 1};
    Element& emptyBox = Box(card, "albumEmptyBox", {0.5f, 0.5f}, {0, 0}, {520, 200});
    empty_ = &Label(emptyBox, "albumEmpty", "", 32, kMuted);

    const Log& log = engine_.GetLog();
    (void)log;
    // Each pack adds one entry to headers_, words_ and cells_. Open uses one index for these and
    // for Packs(), so the order of the packs must stay the same after Build.
    for (const PackInfo& pack : assets_.Packs()) {
        Element& header =
            Box(*content_, "albumPack:" + std::to_string(pack.id), {0.5f, 1}, {0, 0}, {Extent(), kHeader});
        Label(header, "albumPackName:" + std::to_string(pack.id), "", 34, kInk, TextAlign::Left);
        header.SetActive(false);
        headers_.push_back(&header);
        words_.push_back(Split(assets_.Text(pack.wordsPath, engine_.GetLog()), '\n'));
        std::vector<Cell>& cells = cells_.emplace_back();
        for (size_t level = 0; level < pack.picturePaths.size(); ++level) {
            Cell cell;
            const std::string id = std::to_string(pack.id) + ":" + std::to_string(level);
            cell.root = &Card(*content_, "albumPicture:" + id, {0.5f, 1}, {0, 0}, {kCell, kCellHeight},
                              {0.94f, 0.94f, 0.97f, 1}, 20);
            cell.root->AddButton();
            cell.picture = &Box(*cell.root, "albumImage:" + id, {0.5f, 1}, {0, -96}, {180, 180});
            cell.picture->AddImage().raycastTarget = false;
            cell.picture->Image()->preserveAspect = true;
            Element& wordBox = Box(*cell.root, "albumWordBox:" + id, {0.5f, 0}, {0, 30}, {188, 44});
            cell.word = &Label(wordBox, "albumWord:" + id, "", 26, kInk);
            // Loaded later, by BeforeFrame once the cell is in view or by ShowLarge on a tap.
            cell.sprite = assets_.LazyPicture(pack.picturePaths[level]);
            cell.root->SetActive(false);
            cells.push_back(cell);
        }
    }
    // Bound after the cells stopped moving in memory.
    for (auto& cells : cells_)
        for (Cell& cell : cells)
            cell.root->Button()->onClick = [this, &cell] { ShowLarge(cell); };

    // One picture large: a tap anywhere takes it away.
    large_ = &Box(*panel_, "albumLarge", {0.5f, 0.5f}, {0, 0}, {0, 0});
    large_->Stretch();
    large_->AddImage().color = {0.03f, 0.02f, 0.10f, 0.92f};
    large_->AddButton().onClick = [this] { large_->SetActive(false); };
    largePicture_ = &Box(*large_, "albumLargePicture", {0.5f, 0.5f}, {0, 60}, {620, 620});
    // Lets a tap on the picture through to the backdrop, whose button closes the view.
    largePicture_->AddImage().raycastTarget = false;
    largePicture_->Image()->preserveAspect = true;
    Element& wordBox = Box(*large_, "albumLargeWordBox", {0.5f, 0.5f}, {0, -320}, {620, 90});
    largeWord_ = &Label(wordBox, "albumLargeWord", "", 56, kCard);
    // A tap anywhere takes it away, but a player looks for a close control: one over the picture's corner.
    Element& largeClose = Button(*large_, "albumLargeClose", {0.5f, 0.5f}, {280, 60 + 310 + 60}, {80, 80},
                                 {0.93f, 0.93f, 0.97f, 1}, "×", 52, kMuted);
    largeClose.Button()->onClick = [this] { large_->SetActive(false); };
    large_->SetActive(false);
    panel_->SetActive(false);
    button.Button()->onClick = [this] {
        if (c_.sounds) c_.sounds->PlayButtonSound();
        Open();
    };
}

// With the present constants 3 * 200 + 2 * 16 = 632.
float Album::Extent() {
    return kColumns * kCell + (kColumns - 1) * kGap;
}

// Works out the whole layout again on each call, so progress or a language changed since the last
// one shows up.
void Album::Open() {
    Preferences& prefs = engine_.Prefs();
    const int g = prefs.GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    title_->Text()->text = LangSystem::Text(t.albumText, g);
    entries_.clear();
    float y = 0; // down from the content's top
    const std::vector<PackInfo>& packs = assets_.Packs();
    for (size_t p = 0; p < packs.size(); ++p) {
        const PackInfo& pack = packs[p];
        std::vector<Cell>& cells = cells_[p];
        // The first `solved` levels count as the solved ones. The clamp keeps a negative or too
        // large stored number from running the loops past the pack's cells.
        const int solved =
            std::clamp(prefs.GetInt(PrefKeys::Pack(pack.id)), 0, static_cast<int>(cells.size()));
        headers_[p]->SetActive(solved > 0);
        for (int i = 0; i < static_cast<int>(cells.size()); ++i)
            cells[static_cast<size_t>(i)].root->SetActive(i < solved);
        // Skipped only after its header and cells are switched off, since an earlier call may have
        // left them on. Such a pack takes up no height.
        if (solved == 0) continue;
        Element& header = *headers_[p];
        // Positions are centres, measured downwards as negative y: the first header lies at -(0 +
        // 16 + 32) = -48, and y then moves on to 80.
        header.anchoredPosition = {0, -(y + kGap + kHeader / 2)};
        // Stays as the name when no PackParam has this id.
        std::string name = "Pack " + std::to_string(pack.id);
        for (const PackParam* param : c_.packs)
            if (param->pack_id == pack.id) name = param->Name();
        header.Child(0).Text()->text = name;
        y += kGap + kHeader;
        for (int i = 0; i < solved; ++i) {
            Cell& cell = cells[static_cast<size_t>(i)];
            const int col = i % kColumns, row = i / kColumns;
            // In the first pack, where y is 80, i = 4 gives column 1 and row 1: x = -316 + 100 +
            // 216 = 0 and y = -(80 + 266 + 125) = -471.
            cell.root->anchoredPosition = {
                -Extent() / 2 + kCell / 2 + static_cast<float>(col) * (kCell + kGap),
                -(y + static_cast<float>(row) * (kCellHeight + kGap) + kCellHeight / 2)};
            const std::vector<std::string>& lines = words_[p];
            std::string word;
            // Line i holds the level's word in each language, split by '/' and indexed by the
            // language number: "cat/chat" gives "chat" for language 1. A missing line or language
            // leaves the word empty.
            if (static_cast<size_t>(i) < lines.size()) {
                const std::vector<std::string> parts = Split(lines[static_cast<size_t>(i)], '/');
                if (g >= 0 && static_cast<size_t>(g) < parts.size()) word = parts[static_cast<size_t>(g)];
            }
            cell.word->Text()->text = word;
            cell.picture->Image()->sprite = cell.sprite;
            entries_.push_back({pack.id, i, word});
        }
        // Rounds up, so 4 solved levels take (4 + 2) / 3 = 2 rows.
        const int rows = (solved + kColumns - 1) / kColumns;
        y += static_cast<float>(rows) * (kCellHeight + kGap);
    }
    content_->sizeDelta = {0, y + kGap};
    // Back to the top, wherever the list was last scrolled to.
    content_->anchoredPosition = {0, 0};
    empty_->Text()->text = entries_.empty() ? LangSystem::Text(t.albumEmpty, g) : "";
    // Closing the panel leaves the large view's own state alone, so without this it could reappear
    // along with the panel.
    large_->SetActive(false);
    panel_->SetActive(true);
}

bool Album::Shown() const {
    return panel_ && panel_->ActiveInHierarchy();
}

// Also empty for a large picture that has no word, so it does not prove that none is shown.
std::string Album::LargeWord() const {
    return large_ && large_->ActiveInHierarchy() ? largeWord_->Text()->text : std::string();
}

void Album::ShowLarge(const Cell& cell) {
    if (c_.sounds) c_.sounds->PlayButtonSound();
    // Decodes at once, outside the per-frame limit. If the gate says no, the view opens all the
    // same and BeforeFrame keeps trying while the cell is in view.
    if (cell.sprite && !cell.sprite->texture && (!gate_ || gate_(cell.sprite)))
        assets_.Load(cell.sprite, engine_.GetLog());
    largePicture_->Image()->sprite = cell.sprite;
    largeWord_->Text()->text = cell.word->Text()->text;
    large_->SetActive(true);
}

std::vector<const Sprite*> Album::BeforeFrame() {
    std::vector<const Sprite*> inView;
    if (!panel_ || !panel_->ActiveInHierarchy()) return inView;
    // Listed even when its cell is scrolled away; with the cell in view as well, the picture
    // appears twice in the result.
    if (large_->ActiveSelf() && largePicture_->Image()->sprite)
        inView.push_back(largePicture_->Image()->sprite.get());
    const Rect view = engine_.ScreenRect(*view_);
    int decoded = 0;
    for (auto& cells : cells_)
        for (Cell& cell : cells) {
            if (!cell.root->ActiveSelf() || !cell.sprite) continue;
            const Rect r = engine_.ScreenRect(*cell.root);
            if (r.y > view.YMax() || r.YMax() < view.y) continue; // out of view: later, if ever
            inView.push_back(cell.sprite.get());
            // The picture is already listed, so the result includes those still waiting. Past the
            // limit the loop carries on, because the remaining cells in view must be listed too.
            if (cell.sprite->texture || !assets_.Pending(cell.sprite) || decoded >= kDecodesPerFrame)
                continue;
            // A refused picture uses up none of this frame's decodes and is asked about again on
            // the next frame.
            if (gate_ && !gate_(cell.sprite)) continue;
            assets_.Load(cell.sprite, engine_.GetLog());
            ++decoded;
        }
    return inView;
}

} // namespace sw
