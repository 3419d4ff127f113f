#include "app/GameScene.h"

#include "app/Album.h"
#include "app/Comfort.h"
#include "app/ComfortLayout.h"
#include "app/HouseAds.h"
#include "app/PictureStreaming.h"
#include "app/SceneAutomation.h"
#include "app/SceneBuilder.h"
#include "app/SceneLayout.h"
#include "app/SceneWiring.h"
#include "app/ShareCard.h"
#include "app/SyncPanel.h"
#include "app/SyncService.h"
#include "level/LevelTransitions.h"
#include "level/LevelView.h"
#include "menu/MainScript.h"
#include "platform/AdKit.h"
#include "platform/Http.h"
#include "services/Network.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"

namespace sw {

GameScene::GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale)
    : engine_(engine), assets_(assets), options_(options), locale_(std::move(locale)) {}

GameScene::~GameScene() = default;

void GameScene::Build() {
    SceneBuilder builder(engine_, assets_);
    elements_ = builder.Build();
    wiring_ = std::make_unique<SceneWiring>(engine_, assets_, options_, locale_, elements_);
    wiring_->Wire();
    // After the ad kit's views, which the wiring made: the turn screen lies over everything.
    builder.BuildTurnScreen();
    elements_.turnPanel = builder.Elements().turnPanel;
    elements_.turnText = builder.Elements().turnText;
    const SceneComponents& c = wiring_->Components();
    automation_ = std::make_unique<SceneAutomation>(engine_, elements_, c);
    pictures_ =
        std::make_unique<PictureStreaming>(assets_, engine_.GetLog(), *elements_.level->picture, *c.level);
    layout_ = std::make_unique<SceneLayout>(engine_, elements_, c);
    album_ = std::make_unique<Album>(engine_, assets_, elements_, c);
    album_->Build(*elements_.menuPanel, *elements_.safeRoot);
    elements_.albumPanel = engine_.Find("albumPanel");
    share_ = std::make_unique<ShareCard>(engine_, elements_, c);
    share_->Build();
    houseAds_ = std::make_unique<HouseAds>(engine_, *this, elements_, c, wiring_->Ads());
    ComfortChoices defaults;
    defaults.reducedMotion = options_.reducedMotion;
    comfort_ = std::make_unique<Comfort>(engine_, defaults);
    comfortLayout_ = std::make_unique<ComfortLayout>(engine_, elements_, c, *comfort_);
    BuildSync();
    // The first layout is the creation hooks'; every later change of the screen lays the scene out again.
    engine_.OnScreenChanged([this] {
        layout_->ScreenChanged();
        comfortLayout_->Apply();
    });
    // What the comfort switches change goes over what the frame's game steps set, before each layout.
    engine_.OnBeforeLayout([this] { comfortLayout_->Apply(); });
}

void GameScene::BuildSync() {
    const SceneComponents& c = wiring_->Components();
    SyncService::Parts p;
    p.http = &wiring_->Http();
    p.baseUrl = c.network->baseUrl;
    p.save = c.save;
    p.main = c.main;
    p.comfort = comfort_.get();
    const SceneElements& e = elements_;
    // Calm: the menu with nothing moving on it (no level, no fade), so no stroke or word is under way.
    // A cover still being encoded would land over what the merge puts in its entry: it waits for it.
    p.calm = [&e, save = c.save] {
        return e.menuPanel->ActiveInHierarchy() && !e.levelPanel->ActiveInHierarchy() &&
               !e.fadePanel->ActiveInHierarchy() && !save->CoversPending();
    };
    p.refreshed = [this, &e] {
        wiring_->Components().main->UpdateAllPacks();
        if (e.moneyText->Text())
            e.moneyText->Text()->text = std::to_string(engine_.Prefs().GetInt(PrefKeys::kCoins));
    };
    sync_ = std::make_unique<SyncService>(engine_, std::move(p));
    engine_.OnPauseListener([this](bool paused) { sync_->OnPause(paused); });
    syncPanel_ = std::make_unique<SyncPanel>(engine_, elements_, *sync_, wiring_->GetSettings().webGameUrl);
    Element* settingsCard = engine_.Find("settingsClose")->Parent();
    syncPanel_->Build(*settingsCard, *elements_.settingsPanel->Parent());
}

void GameScene::AfterStart() {
    // The layers that fill the whole screen follow the creation hooks' layout.
    layout_->ReachScreenEdges();
    wiring_->AfterStart();
}

nlohmann::json GameScene::Layout(const TextFitFn& fits) {
    return layout_->Layout(fits);
}

void GameScene::BeforeFrame() {
    wiring_->BeforeFrame();
    wiring_->Http().Poll();
    sync_->BeforeFrame();
    syncPanel_->BeforeFrame();
    // The album's pictures in view stay decoded beside the level's.
    pictures_->BeforeFrame(album_->BeforeFrame());
    share_->BeforeFrame();
    houseAds_->BeforeFrame();
}

int GameScene::Settle(double timeoutSeconds) {
    return wiring_->Http().Settle(timeoutSeconds);
}

LevelScript* GameScene::Level() const {
    return wiring_ ? wiring_->Components().level : nullptr;
}

nlohmann::json GameScene::Snapshot() {
    nlohmann::json s = automation_->Snapshot();
    const ComfortChoices& c = comfort_->Choices();
    if (album_->Shown()) {
        nlohmann::json album = nlohmann::json::array();
        for (const Album::Entry& e : album_->Entries())
            album.push_back({{"pack", e.pack}, {"level", e.level}, {"word", e.word}});
        s["album"] = std::move(album);
        if (!album_->LargeWord().empty()) s["albumLarge"] = album_->LargeWord();
    }
    if (!share_->LastText().empty())
        s["share"] = {
            {"text", share_->LastText()}, {"where", share_->LastWhere()}, {"said", share_->LastSaid()}};
    s["sync"] = sync_->Snapshot();
    const AdKit& ads = wiring_->Ads();
    s["ads"] = {{"banner", ads.ShownTitle("banner")},
                {"interstitial", ads.ShownTitle("interstitial")},
                {"video", ads.ShownTitle("video")}};
    s["comfort"] = {
        {"largeTiles", c.largeTiles}, {"highContrast", c.highContrast}, {"reducedMotion", c.reducedMotion}};
    return s;
}

Vec2 GameScene::CoverToScreen(Vec2 cover) const {
    return automation_->CoverToScreen(cover);
}

void GameScene::Tap(const std::string& name) {
    automation_->Tap(name);
}

void GameScene::LeaveLevel() {
    LevelTransitions* t = wiring_->Components().transitions;
    if (!t || t->FadeRunning() || !elements_.levelPanel->ActiveInHierarchy()) return;
    if (elements_.level->menuButton->ActiveInHierarchy())
        Tap("menuButton");
    else
        t->GoToMenu();
}

bool GameScene::CloseTopPanel(bool close) {
    return automation_->CloseTopPanel(close);
}

} // namespace sw
