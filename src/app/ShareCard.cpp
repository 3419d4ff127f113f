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

void Replace(std::string& s, const std::string& key, const std::string& value) {
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
        s.replace(at, key.size(), value);
}

Color Sample(const Texture& t, int x, int y, int side) {
    return t.GetPixel(x * t.width() / side, y * t.height() / side);
}

void Fill(Texture& t, int x0, int y0, int x1, int y1, Color c) {
    for (int y = std::max(0, y0); y < std::min(t.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(t.width(), x1); ++x)
            t.SetPixel(x, y, c);
}
} // namespace

ShareCard::ShareCard(Engine& engine, const SceneElements& elements, const SceneComponents& components)
    : engine_(engine), e_(elements), c_(components) {}

void ShareCard::Build() {
    Element& share = Button(*e_.level->nextPanel, "shareButton", {0.5f, 0.5f}, {220, 0}, {200, 110}, kViolet,
                            "", 34, kCard);
    share.Button()->onClick = [this] {
        if (c_.sounds) c_.sounds->PlayButtonSound();
        Share();
    };
    Element& box = Box(*e_.level->nextPanel, "shareMessageBox", {0.5f, 1}, {0, -14}, {680, 28});
    message_ = &Label(box, "shareMessage", "", 22, kCard);
}

void ShareCard::BeforeFrame() {
    if (pending_)
        if (std::optional<Backend::Shared> outcome = engine_.GetBackend().ShareOutcome()) {
            pending_ = false;
            Say(*outcome);
        }
    // What the last card said goes with the panel.
    if (message_ && !e_.level->nextPanel->ActiveInHierarchy() && !message_->Text()->text.empty())
        message_->Text()->text.clear();
    if (!e_.level->nextPanel->ActiveInHierarchy()) return;
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    Element& share = *e_.level->nextPanel->Find("shareButton");
    share.Child(0).Text()->text = LangSystem::Text(LangSystem::lng.shareText, g);
}

Texture ShareCard::Compose(const Texture* picture, const Texture* cover, float ink, float crowd, int coins) {
    const int side = picture && picture->width() > 0 ? picture->width() : kSide;
    Texture card(side, side + kBand);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Color p = picture ? Sample(*picture, x, y, side) : Color{0, 0, 0, 1};
            const Color c = cover ? Sample(*cover, x, y, side) : Color{0, 0, 0, 0};
            const float a = std::clamp(c.a, 0.0f, 1.0f);
            card.SetPixel(x, y + kBand,
                          {c.r * a + p.r * (1 - a), c.g * a + p.g * (1 - a), c.b * a + p.b * (1 - a), 1});
        }
    // The band: the ink bar (gold, the player's ink left), a white mark at the crowd's figure, the coins.
    Fill(card, 0, 0, side, kBand, kSlotFace);
    const int x0 = 24, x1 = side - 24;
    Fill(card, x0, 78, x1, 100, {0.12f, 0.09f, 0.30f, 1});
    Fill(card, x0, 78, x0 + static_cast<int>(std::lround((x1 - x0) * std::clamp(ink, 0.0f, 1.0f))), 100,
         kGold);
    if (crowd > 0) {
        const int cx = x0 + static_cast<int>(std::lround((x1 - x0) * std::clamp(crowd, 0.0f, 1.0f)));
        Fill(card, cx - 2, 70, cx + 2, 108, kCard);
    }
    for (int i = 0; i < std::clamp(coins, 0, 6); ++i) {
        const int cx = x0 + 16 + i * 40, cy = 38;
        for (int y = cy - 14; y <= cy + 14; ++y)
            for (int x = cx - 14; x <= cx + 14; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 14 * 14) card.SetPixel(x, y, kGold);
    }
    return card;
}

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
    std::string pack = std::to_string(level.CurPack());
    for (const PackParam* p : c_.packs)
        if (p->pack_id == level.CurPack()) pack = p->Name();
    const float ink = level.CompletePercent();
    const float crowd = level.NetworkPercent();
    const int coins = LevelScript::Reward(ink);
    // Level() is the number of the solved level, counted from 1, once the level has ended.
    lastText_ = Line(LangSystem::Text(t.shareLine, g), LangSystem::Text(t.shareCrowd, g), pack, level.Level(),
                     static_cast<int>(std::lround(ink * 100)), static_cast<int>(std::lround(crowd)),
                     CountedText(LangSystem::Text(t.coinsCount, g), g, coins));

    const SpriteRef& shown = e_.level->picture->Image()->sprite;
    const Texture* picture = shown && shown->texture ? shown->texture.get() : nullptr;
    const Texture* cover = c_.clear && c_.clear->texture ? c_.clear->texture.get() : nullptr;
    const Texture card = Compose(picture, cover, ink, crowd / 100, coins);
    const std::vector<std::uint8_t> png = EncodePng(card);
    const std::string name =
        "scratchword-" + std::to_string(level.CurPack()) + "-" + std::to_string(level.Level()) + ".png";
    const Backend::Shared shared = engine_.GetBackend().ShareCard(png, lastText_, name);
    pending_ = shared.pending;
    if (pending_)
        message_->Text()->text.clear();
    else
        Say(shared);
}

void ShareCard::Say(const Backend::Shared& shared) {
    // Only what happened: a cancelled share sheet says nothing.
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    lastWhere_ = shared.where;
    std::string said;
    if (shared.shared)
        said = LangSystem::Text(t.shareShared, g);
    else if (!shared.where.empty())
        said = LangSystem::Text(t.shareSaved, g) + shared.where;
    if (shared.copied) said += (said.empty() ? "" : " · ") + LangSystem::Text(t.shareCopied, g);
    if (said.empty() && !shared.cancelled) said = LangSystem::Text(t.shareFailed, g);
    message_->Text()->text = said;
}

} // namespace sw
