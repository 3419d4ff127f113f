#include "app/HouseAds.h"

#include "app/GameScene.h"
#include "level/LevelScript.h"
#include "level/LevelTransitions.h"
#include "menu/PackParam.h"
#include "platform/AdKit.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

namespace sw {

namespace {
// The tile's art: child 0 of a pack tile is its picture.
SpriteRef TilePicture(const PackParam& p) {
    const Element& tile = p.GetElement();
    const ImagePart* img = tile.ChildCount() > 0 ? tile.Child(0).Image() : nullptr;
    return img ? img->sprite : nullptr;
}
} // namespace

HouseAds::HouseAds(Engine& engine, GameScene& scene, const SceneElements& elements,
                   const SceneComponents& components, AdKit& kit)
    : engine_(engine), scene_(scene), e_(elements), c_(components), kit_(kit) {}

void HouseAds::BeforeFrame() {
    Preferences& prefs = engine_.Prefs();
    const int g = prefs.GetInt(PrefKeys::kLanguage);
    const bool inLevel = e_.levelPanel->ActiveInHierarchy();
    const int openPack = inLevel && c_.level ? c_.level->CurPack() : 0;
    const std::string key = std::to_string(g) + "/" + std::to_string(openPack) + "/" +
                            std::to_string(prefs.GetInt(PrefKeys::kComplete)) + "/" +
                            (c_.packs.empty() ? std::string() : c_.packs.back()->Name()); // names written yet
    if (key != built_) {
        built_ = key;
        Rebuild(g, openPack);
    }
    if (pending_.empty()) return;
    // Step by step: the ad gone, no fade running, off the level screen, then the tap on the menu.
    if (engine_.Find("adInterstitial")->ActiveInHierarchy() || engine_.Find("adVideo")->ActiveInHierarchy())
        return;
    if (c_.transitions && c_.transitions->FadeRunning()) return;
    if (inLevel) {
        scene_.LeaveLevel();
        return;
    }
    if (scene_.CloseTopPanel(true)) return; // a dialog over the menu goes first
    const std::string what = std::move(pending_);
    pending_.clear();
    if (what == "albumButton") {
        scene_.Tap(what);
        return;
    }
    // The pack's tile may be scrolled out of view: its own open, as a tap on it would do.
    for (PackParam* p : c_.packs)
        if ("pack:" + std::to_string(p->pack_id) == what) p->OpenPack();
}

void HouseAds::Rebuild(int g, int openPack) {
    const lang& t = LangSystem::lng;
    std::vector<AdKit::Creative> creatives;
    const PackParam* anyStarted = nullptr;
    for (const PackParam* p : c_.packs) {
        const int solved = engine_.Prefs().GetInt(PrefKeys::Pack(p->pack_id));
        if (solved > 0 && !anyStarted) anyStarted = p;
        // A premium pack the player is not in and has not finished.
        if (!p->isPremium || p->pack_id == openPack || solved >= static_cast<int>(p->packImages.size()))
            continue;
        AdKit::Creative c;
        c.title = p->Name();
        c.line = LangSystem::Text(t.adPackLine, g);
        c.action = LangSystem::Text(t.adOpenPack, g);
        c.picture = TilePicture(*p);
        c.open = [this, id = p->pack_id] { pending_ = "pack:" + std::to_string(id); };
        creatives.push_back(std::move(c));
    }
    // The album, once it holds a picture: shown with the tile of a pack the player has played.
    if (anyStarted) {
        AdKit::Creative c;
        c.title = LangSystem::Text(t.albumText, g);
        c.line = LangSystem::Text(t.adAlbumLine, g);
        c.action = LangSystem::Text(t.adOpenAlbum, g);
        c.picture = TilePicture(*anyStarted);
        c.open = [this] { pending_ = "albumButton"; };
        // Between the packs, so that a few shows meet it.
        creatives.insert(creatives.begin() +
                             static_cast<std::ptrdiff_t>(std::min<size_t>(1, creatives.size())),
                         std::move(c));
    }
    kit_.SetCreatives(std::move(creatives));
}

} // namespace sw
