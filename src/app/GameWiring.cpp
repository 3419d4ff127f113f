// The components of the scene: which element carries which, and the scene values they are given.
// The controller element carries the level controller and its companions (menu, sounds, coins,
// daily bonus, ads, statistics); the layout components sit on the root and the level screen.
#include "app/GameScene.h"

#include "level/LevelSetObjectsPosition.h"
#include "level/SetCanvasBounds.h"
#include "platform/AdKit.h"
#include "platform/AnalyticsKit.h"
#include "platform/Http.h"
#include "platform/Texture.h"
#include "services/Admob.h"
#include "services/MyFacebook.h"
#include "services/Network.h"

namespace sw {

using nlohmann::json;

namespace {
AdKit::Mode AdMode(const std::string& m) {
    if (m == "fail") return AdKit::Mode::Fail;
    if (m == "none") return AdKit::Mode::None;
    return AdKit::Mode::Fill;
}
} // namespace

GameScene::GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale)
    : engine_(engine), assets_(assets), options_(options), locale_(std::move(locale)) {}

GameScene::~GameScene() = default;

void GameScene::WireComponents() {
    Log& log = engine_.GetLog();
    std::string err;
    std::string settingsPath =
        options_.settingsFile.empty() ? assets_.Path("../config/settings.json") : options_.settingsFile;
    settings_ = Settings::Load(settingsPath, err);
    if (!err.empty()) log.Write(err);

    // Layout: the canvas follows the safe area; the level screen's rows follow its height.
    bounds_ = &engine_.Root().AddComponent<SetCanvasBounds>();
    bounds_->safePanelsAllSide = {safeRoot_};
    levelLayout_ = &levelPanel->AddComponent<LevelSetObjectsPosition>();
    levelLayout_->coinsPanel = coinsPanel_;
    levelLayout_->networkStatistic = networkPanel_;
    levelLayout_->answerPanel = answerPanel_;
    levelLayout_->answerGlowPanel = answerGlow_;

    // Kits: HTTP, house ads, analytics.
    http_ = std::make_unique<HttpClient>();
    adKit_ = std::make_unique<AdKit>(engine_, AdMode(options_.ads));
    analytics_ = std::make_unique<AnalyticsKit>(options_.dataDir);
    MyFacebook::kit = analytics_.get();
    engine_.Root().AddComponent<MyFacebook>();

    network_ = &controller->AddComponent<Network>();
    network_->http = http_.get();
    network_->baseUrl = options_.statsUrl.empty() ? settings_.statsUrl : options_.statsUrl;
    if (!network_->baseUrl.empty() && network_->baseUrl.back() != '/') network_->baseUrl += '/';

    admob_ = &controller->AddComponent<Admob>();
    admob_->downPanel = downPanel_;
    admob_->isTest = settings_.isTest;
    admob_->testIds = settings_.testIds;
    admob_->releaseIds = settings_.releaseIds;
    admob_->kit = adKit_.get();
    // FIXME: let Admob reach MainScript::buyCoinsMenu and AddCoins::AddExtraMoney itself once they land.
    admob_->onRewardPaid = [this](int) { buyCoinsPanel_->SetActive(false); };

    // Buttons whose panels open and close without a game operation behind them.
    if (Element* e = engine_.Find("settingsButton")) e->Button()->onClick = [this] { settingsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("languageButton")) e->Button()->onClick = [this] { languageMenu_->SetActive(true); };
    if (Element* e = engine_.Find("coinsButton")) e->Button()->onClick = [this] { buyCoinsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("watchVideo")) e->Button()->onClick = [this] { admob_->ShowRewardAd(); };
    menuPanel->SetActive(true);
}

void GameScene::AfterStart() {}

void GameScene::BeforeFrame() { http_->Poll(); }

int GameScene::Settle(double timeoutSeconds) { return http_->Settle(timeoutSeconds); }

Vec2 GameScene::CoverToScreen(Vec2 c) const {
    Rect r = engine_.ScreenRect(*cover);
    return {r.x + c.x * r.width, r.y + c.y * r.height};
}

void GameScene::SnapshotComponents(json& s) {
    json records = json::array();
    for (auto& r : analytics_->TakeRecords()) records.push_back(std::move(r));
    s["analytics"] = std::move(records);
}

} // namespace sw
