/*
 * Draws the share card of a solved level, hands it to the backend and shows what became of it. A
 * button on either panel points saidOn_ at its own message line, then calls Share, which collects
 * the level's figures, composes the picture, encodes it and passes it on. The answer comes at once
 * or, while pending_ is set, through the polling in BeforeFrame; both ways end in Say. Build must
 * run before Share, since it creates the message lines. Card pixels count from the bottom-left
 * corner.
 */
#include "app/ShareCard.h"

#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "level/SceneStyle.h"
#include "menu/PackParam.h"
#include "menu/PlaySounds.h"
#include "platform/Engine.h"
#include "platform/Png.h"
#include "platform/Texture.h"
#include "scratch/ClearImage.h"
#include "state/LangSystem.h"
#include "state/PluralRule.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <cmath>

namespace sw {

using namespace style;

namespace {
constexpr int kSide = 512; // the card's picture, pixels, when there is no picture to take it from

// The search goes on after the inserted value, so a value that contains the key is not expanded
// again. The key must not be empty: it would match everywhere and the loop would not end.
void Replace(std::string& s, const std::string& key, const std::string& value) {
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
        s.replace(at, key.size(), value);
}

// Nearest pixel, no blending. Since x and y stay below side, the result stays inside the texture:
// x 511 of 512 in a texture 256 wide reads column 255.
Color Sample(const Texture& t, int x, int y, int side) {
    return t.GetPixel(x * t.width() / side, y * t.height() / side);
}

// x1 and y1 are exclusive, and the rectangle is clipped to the texture, so callers may pass edges
// that lie outside it.
void Fill(Texture& t, int x0, int y0, int x1, int y1, Color c) {
    for (int y = std::max(0, y0); y < std::min(t.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(t.width(), x1); ++x)
            t.SetPixel(x, y, c);
}

void Disc(Texture& t, int cx, int cy, int r, Color c) {
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 && x < t.width() &&
                y < t.height())
                t.SetPixel(x, y, c);
}

TextRequest Request(const std::string& text, int size, bool bold, TextHAlign align, int w, int h) {
    TextRequest r;
    r.text = text;
    r.pixelSize = size;
    r.boxWidth = w;
    r.boxHeight = h;
    r.bold = bold;
    r.wrap = false;
    r.align = align;
    return r;
}

// The text drawn into the box (x0, y0 its bottom-left corner, in card pixels), shrunk to fit it,
// blended in colour c; nothing where the shell draws no text.
void Stamp(Texture& card, const ShareCard::TextImage& draw, const std::string& text, int size, bool bold,
           TextHAlign align, int x0, int y0, int w, int h, Color c) {
    if (!draw || text.empty()) return;
    const std::optional<Texture> mask = draw(Request(text, size, bold, align, w, h));
    if (!mask) return;
    // The mask may come back larger than the box; only the part that fits is copied.
    const int mw = std::min(mask->width(), w), mh = std::min(mask->height(), h);
    const int left = align == TextHAlign::Left    ? x0
                     : align == TextHAlign::Right ? x0 + w - mw
                                                  : x0 + (w - mw) / 2;
    const int bottom = y0 + (h - mh) / 2;
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            const int cx = left + x, cy = bottom + y;
            if (cx < 0 || cy < 0 || cx >= card.width() || cy >= card.height()) continue;
            // Only the mask's alpha counts; the colour comes from c. A mask taller than the box
            // loses its bottom rows: with height 50 and mh 44, reading starts at row 6.
            const float a = std::clamp(mask->GetPixel(x, y + mask->height() - mh).a * c.a, 0.0f, 1.0f);
            if (a <= 0) continue;
            const Color under = card.GetPixel(cx, cy);
            card.SetPixel(
                cx, cy,
                {c.r * a + under.r * (1 - a), c.g * a + under.g * (1 - a), c.b * a + under.b * (1 - a), 1});
        }
}
} // namespace

ShareCard::ShareCard(Engine& engine, const SceneElements& elements, const SceneComponents& components)
    : engine_(engine), e_(elements), c_(components) {}

void ShareCard::Build() {
    Element& share = Button(*e_.level->nextPanel, "shareButton", {0.5f, 0.5f}, {220, 0}, {200, 110}, kViolet,
                            "", 34, kCard);
    share.Button()->onClick = [this] {
        if (c_.sounds) c_.sounds->PlayButtonSound();
        // Set before Share, because Share and Say write to whichever line saidOn_ points at.
        saidOn_ = message_;
        Share();
    };
    Element& box = Box(*e_.level->nextPanel, "shareMessageBox", {0.5f, 1}, {0, -14}, {680, 28});
    message_ = &Label(box, "shareMessage", "", 22, kCard);

    // The win panel's card (the pack's last level): the button beside the win button, the line under.
    Element& card = *e_.winButton->Parent();
    // The win button is moved and resized here to make room for the share button in the same row.
    e_.winButton->anchoredPosition = {-105, 90};
    e_.winButton->sizeDelta = {390, 104};
    Element& winShare =
        Button(card, "winShareButton", {0.5f, 0}, {205, 90}, {200, 104}, kViolet, "", 34, kCard);
    winShare.Button()->onClick = [this] {
        if (c_.sounds) c_.sounds->PlayButtonSound();
        saidOn_ = winMessage_;
        Share();
    };
    Element& winBox = Box(card, "winShareMessageBox", {0.5f, 0}, {0, 22}, {620, 28});
    winMessage_ = &Label(winBox, "winShareMessage", "", 22, kMuted);
    // A starting value, so that a Share not begun by either button also has a line to write to.
    saidOn_ = message_;
}

std::string ShareCard::LastSaid() const {
    return saidOn_ ? saidOn_->Text()->text : std::string();
}

void ShareCard::BeforeFrame() {
    // Polled once a frame until the backend has an outcome. This comes before the loop below, so
    // an answer that arrives after its panel was closed is wiped in the same frame.
    if (pending_)
        if (std::optional<Backend::Shared> outcome = engine_.GetBackend().ShareOutcome()) {
            pending_ = false;
            Say(*outcome);
        }
    // What the last card said goes with its panel.
    const std::pair<Element*, Element*> panels[] = {{e_.level->nextPanel, message_},
                                                    {e_.winPanel, winMessage_}};
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    for (const auto& [panel, message] : panels) {
        if (!panel || !message) continue;
        if (!panel->ActiveInHierarchy()) {
            if (!message->Text()->text.empty()) message->Text()->text.clear();
            continue;
        }
        Element& share = *panel->Find(panel == e_.winPanel ? "winShareButton" : "shareButton");
        share.Child(0).Text()->text = LangSystem::Text(LangSystem::lng.shareText, g);
        OneSize(panel == e_.winPanel ? *e_.winButton : *e_.level->nextButton, share);
    }
}

// The two buttons of a row say their words at one size: the smaller of the sizes each fits at (a
// long "Поделиться" beside "Продолжить" would otherwise be drawn smaller than its neighbour).
void ShareCard::OneSize(Element& first, Element& second) {
    // Without a text renderer nothing can be measured, and the labels keep the sizes they were
    // built with.
    const TextImage& draw = engine_.GetBackend().textImage;
    if (!draw) return;
    Element* labels[] = {&first.Child(0), &second.Child(0)};
    std::string key;
    for (Element* l : labels)
        key += l->Text()->text + "\n";
    // Cached per row under its first button. Measuring means drawing both texts, so it is done
    // again only when one of them changes, as after a change of language.
    auto& [lastKey, size] = fitted_[&first];
    if (key == lastKey) return;
    lastKey = key;
    size = 0;
    // fontSize is overwritten below, so measuring from it the next time would let the text shrink
    // with each change and never grow back.
    for (Element* l : labels) {
        // The size the label was built with, kept the first time it is seen.
        const float design = designSizes_.try_emplace(l, l->Text()->fontSize).first->second;
        const float box = l->Parent()->sizeDelta.x - 24; // the label's offsets inside its button
        TextRequest r;
        r.text = l->Text()->text;
        r.pixelSize = static_cast<int>(design);
        // A box far larger than any label, without wrapping or shrinking, makes the width of the
        // returned picture the natural width of the text.
        r.boxWidth = 100000;
        r.boxHeight = 100000;
        r.wrap = false;
        r.shrinkToFit = false;
        const std::optional<Texture> natural = r.text.empty() ? std::nullopt : draw(r);
        // The width is taken to grow in proportion to the size. A button 200 wide leaves a box of
        // 176; a text 220 wide at size 34 then gets 34 * 176 / 220 = 27.2.
        const float fits =
            natural && natural->width() > box ? design * box / static_cast<float>(natural->width()) : design;
        // Zero means that no label has been measured yet.
        size = size == 0 ? fits : std::min(size, fits);
    }
    for (Element* l : labels)
        l->Text()->fontSize = std::floor(size);
}

// Here ink and crowd are both fractions from 0 to 1, and a crowd of 0 draws no mark. The picture
// area is a square as wide as the picture; with no picture the card is 512 by 812 pixels. Without
// draw, the bar and the coins are still painted, but no words.
Texture ShareCard::Compose(const Texture* picture, const Texture* cover, float ink, float crowd, int coins,
                           const Texts& texts, const TextImage& draw) {
    const int side = picture && picture->width() > 0 ? picture->width() : kSide;
    Texture card(side, side + kBand + kHeader);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A missing picture counts as black and a missing cover as fully transparent, so the
            // blend below needs no special cases.
            const Color p = picture ? Sample(*picture, x, y, side) : Color{0, 0, 0, 1};
            const Color c = cover ? Sample(*cover, x, y, side) : Color{0, 0, 0, 0};
            const float a = std::clamp(c.a, 0.0f, 1.0f);
            card.SetPixel(x, y + kBand,
                          {c.r * a + p.r * (1 - a), c.g * a + p.g * (1 - a), c.b * a + p.b * (1 - a), 1});
        }
    // Over the picture: the game's name.
    Fill(card, 0, kBand + side, side, card.height(), kBackgroundBottom);
    Stamp(card, draw, texts.name, 46, true, TextHAlign::Center, 24, kBand + side + 8, side - 48, kHeader - 16,
          kCard);
    // Under it, from the top: the pack and the level; the ink left (and the crowd's) in words, then
    // as a bar (gold, the player's ink left) with a white mark at the crowd's figure; the coins.
    Fill(card, 0, 0, side, kBand, kSlotFace);
    const int x0 = 24, x1 = side - 24;
    Stamp(card, draw, texts.title, 38, true, TextHAlign::Center, x0, 160, x1 - x0, 52, kCard);
    Stamp(card, draw, texts.ink, 26, false, TextHAlign::Center, x0, 118, x1 - x0, 38, kCard);
    Fill(card, x0, 92, x1, 108, {0.12f, 0.09f, 0.30f, 1});
    // The gold part is measured from the left end of the bar. On a card 512 wide the bar runs from
    // 24 to 488, so an ink of 0.75 fills 348 pixels, up to 372.
    Fill(card, x0, 92, x0 + static_cast<int>(std::lround((x1 - x0) * std::clamp(ink, 0.0f, 1.0f))), 108,
         kGold);
    if (crowd > 0) {
        const int cx = x0 + static_cast<int>(std::lround((x1 - x0) * std::clamp(crowd, 0.0f, 1.0f)));
        // A dark edge goes under the white mark, which keeps it visible against the gold as well
        // as the empty part of the bar.
        Fill(card, cx - 4, 84, cx + 4, 116, {0.12f, 0.09f, 0.30f, 1});
        Fill(card, cx - 2, 86, cx + 2, 114, kCard);
    }
    // The coins and their count, centred together as one row.
    const int n = std::clamp(coins, 0, 6);
    // Discs stand 36 apart and are counted as 30 wide, so the last one needs no gap: three take 3
    // * 36 - 6 = 102.
    const int coinsWidth = n > 0 ? n * 36 - 6 : 0;
    int countWidth = 0;
    // The count is drawn once just to learn its width, which is needed to centre the row. The 240
    // held back leaves room for six discs (210) and the gap of 16.
    if (draw && !texts.coins.empty())
        if (const auto m = draw(Request(texts.coins, 32, true, TextHAlign::Left, x1 - x0 - 240, 44)))
            countWidth = m->width();
    // With three coins and a count 100 wide, the row takes 102 + 16 + 100 = 218, so on a card 512
    // wide it starts at 147.
    int left = (side - coinsWidth - (countWidth > 0 ? 16 + countWidth : 0)) / 2;
    for (int i = 0; i < n; ++i) {
        Disc(card, left + 15 + i * 36, 44, 15, kGoldDark);
        Disc(card, left + 15 + i * 36, 44, 12, kGold);
    }
    left += coinsWidth + 16;
    Stamp(card, draw, texts.coins, 32, true, TextHAlign::Left, left, 22, countWidth, 44, kGold);
    return card;
}

// The placeholder {crowd} has two meanings: in crowdFormat it is the number, in format it is the
// whole finished phrase. Without a crowd figure the phrase is empty, and the line simply leaves it
// out.
std::string ShareCard::Line(const std::string& format, const std::string& crowdFormat,
                            const std::string& pack, int level, int ink, int crowd,
                            const std::string& coins) {
    std::string crowdText;
    if (crowd > 0) {
        crowdText = crowdFormat;
        Replace(crowdText, "{crowd}", std::to_string(crowd));
    }
    std::string line = format;
    Replace(line, "{pack}", pack);
    Replace(line, "{level}", std::to_string(level));
    Replace(line, "{ink}", std::to_string(ink));
    Replace(line, "{coins}", coins);
    Replace(line, "{crowd}", crowdText);
    return line;
}

void ShareCard::Share() {
    const LevelScript& level = *c_.level;
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    // The pack's number stands in for its name when no entry in the list matches.
    std::string pack = std::to_string(level.CurPack());
    for (const PackParam* p : c_.packs)
        if (p->pack_id == level.CurPack()) pack = p->Name();
    // The two figures differ in scale: ink is a fraction from 0 to 1, crowd is already a
    // percentage. Hence ink * 100 in the texts and crowd / 100 for Compose.
    const float ink = level.CompletePercent();
    const float crowd = level.NetworkPercent();
    const int coins = LevelScript::Reward(ink);
    // Level() is the number of the solved level, counted from 1, once the level has ended.
    lastText_ = Line(LangSystem::Text(t.shareLine, g), LangSystem::Text(t.shareCrowd, g), pack, level.Level(),
                     static_cast<int>(std::lround(ink * 100)), static_cast<int>(std::lround(crowd)),
                     CountedText(LangSystem::Text(t.coinsCount, g), g, coins));

    // The cover goes in as it is now, scratched holes included, which is how the card shows only
    // what the player uncovered.
    const SpriteRef& shown = e_.level->picture->Image()->sprite;
    const Texture* picture = shown && shown->texture ? shown->texture.get() : nullptr;
    const Texture* cover = c_.clear && c_.clear->texture ? c_.clear->texture.get() : nullptr;
    Texts texts;
    texts.name = kProductName;
    texts.title = LangSystem::Text(t.shareCardTitle, g);
    Replace(texts.title, "{pack}", pack);
    Replace(texts.title, "{level}", std::to_string(level.Level()));
    texts.ink = LangSystem::Text(t.shareCardInk, g);
    // The card's template takes a percentage already formatted for the language, while Line above
    // is given the bare number.
    Replace(texts.ink, "{ink}", LangSystem::Percent(static_cast<int>(std::lround(ink * 100)), g));
    if (crowd > 0) {
        std::string others = LangSystem::Text(t.shareCrowd, g);
        Replace(others, "{crowd}", std::to_string(static_cast<int>(std::lround(crowd))));
        texts.ink += others;
    }
    texts.coins = "+" + CountedText(LangSystem::Text(t.coinsCount, g), g, coins);
    const Texture card =
        Compose(picture, cover, ink, crowd / 100, coins, texts, engine_.GetBackend().textImage);
    const std::vector<std::uint8_t> png = EncodePng(card);
    const std::string name =
        "scratchword-" + std::to_string(level.CurPack()) + "-" + std::to_string(level.Level()) + ".png";
    const Backend::Shared shared = engine_.GetBackend().ShareCard(png, lastText_, name);
    // When the backend has yet to answer, the line is emptied so that the outcome of an earlier
    // card is not taken for this one.
    pending_ = shared.pending;
    if (pending_)
        saidOn_->Text()->text.clear();
    else
        Say(shared);
}

void ShareCard::Say(const Backend::Shared& shared) {
    // Only what happened: a cancelled share sheet says nothing.
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    lastWhere_ = shared.where;
    std::string said;
    // A completed share comes first, and where is named only without one. A card that was saved
    // and also copied gives both phrases, joined by the dot.
    if (shared.shared)
        said = LangSystem::Text(t.shareShared, g);
    else if (!shared.where.empty())
        said = LangSystem::Text(t.shareSaved, g) + shared.where;
    if (shared.copied) said += (said.empty() ? "" : " · ") + LangSystem::Text(t.shareCopied, g);
    // Reached with nothing to report: that is a failure unless the player cancelled, in which case
    // the line is left empty.
    if (said.empty() && !shared.cancelled) said = LangSystem::Text(t.shareFailed, g);
    saidOn_->Text()->text = said;
}

} // namespace sw
