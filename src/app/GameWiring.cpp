// The components of the scene: which element carries which, and the scene values they are given.
// The controller element carries the level controller and its companions (menu, sounds, coins,
// daily bonus, ads, statistics); the layout components sit on the root and the level screen.
#include "app/GameScene.h"

#include "level/AnswerParam.h"
#include "level/LetterParam.h"
#include "level/LevelScript.h"
#include "level/LevelSetObjectsPosition.h"
#include "level/SetCanvasBounds.h"
#include "platform/AdKit.h"
#include "platform/AnalyticsKit.h"
#include "platform/Http.h"
#include "platform/Texture.h"
#include "services/Admob.h"
#include "services/MyFacebook.h"
#include "services/Network.h"
#include "state/LangSystem.h"
#include "state/SaveGame.h"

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

    // Stored progress and the language table.
    save_ = &engine_.Root().AddComponent<SaveGame>();
    save_->dataDir = options_.dataDir;
    lang_ = &engine_.Root().AddComponent<LangSystem>();
    lang_->languageFile = assets_.Text("lang.json", log);
    lang_->languageMenu = languageMenu_;
    lang_->deviceLanguage = locale_.Language();

    // Kits: HTTP, house ads, analytics.
    http_ = std::make_unique<HttpClient>();
    adKit_ = std::make_unique<AdKit>(engine_, AdMode(options_.ads));
    analytics_ = std::make_unique<AnalyticsKit>(options_.dataDir);
    MyFacebook::kit = analytics_.get();
    engine_.Root().AddComponent<MyFacebook>();

    WireLevel();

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

    // Buttons whose panels open and close without a game operation behind them.
    if (Element* e = engine_.Find("settingsButton")) e->Button()->onClick = [this] { settingsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("languageButton")) e->Button()->onClick = [this] { languageMenu_->SetActive(true); };
    if (Element* e = engine_.Find("coinsButton")) e->Button()->onClick = [this] { buyCoinsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("watchVideo")) e->Button()->onClick = [this] { admob_->ShowRewardAd(); };
    menuPanel->SetActive(true);
}

void GameScene::WireLevel() {
    Log& log = engine_.GetLog();
    level_ = &controller->AddComponent<LevelScript>();
    LevelScript& l = *level_;
    l.saveGame = save_;
    l.menuPanel = menuPanel;
    l.levelPanel = levelPanel;
    l.menuButton = menuButton_;
    l.buyCoinsPanel = buyCoinsPanel_;
    l.alphabetFile = assets_.Text("alphabet.txt", log);
    l.answerPanel = answerPanel_;
    l.letterPanel = letterPanel_;
    l.helperPanel = helperPanel_;
    l.nextPanel = nextPanel_;
    l.sheet = cover;
    l.picture = picture_;
    l.fadePanel = fadePanel_;
    l.answerGlow = answerGlow_;
    l.packImage = packImage_;
    l.moneyText = moneyText_;
    l.levelText = levelText_;
    l.cardText = cardText_;
    l.winPanel = winPanel_;
    l.winSound = assets_.Sound("win", log);
    l.clickSound = assets_.Sound("click", log);
    l.errorSound = assets_.Sound("error", log);
    l.networkPanel = networkPanel_;
    l.network1color = {0.86f, 0.97f, 0.88f, 1}; // did at least as well as the others
    l.network2color = {1.0f, 0.90f, 0.86f, 1};  // kept less ink than the others

    // Taps: tile i adds its letter, slot i sends its letter back, the last child clears the row.
    for (int i = 0; i < letterPanel_->ChildCount(); ++i) {
        Element& tile = letterPanel_->Child(i);
        tile.AddComponent<LetterParam>();
        tile.Button()->onClick = [&l, i] { l.AddLetter(i); };
    }
    const int slots = answerPanel_->ChildCount() - 1;
    for (int i = 0; i < slots; ++i) {
        Element& slot = answerPanel_->Child(i);
        slot.AddComponent<AnswerParam>();
        slot.Button()->onClick = [&l, i] { l.RemoveLetter(i); };
    }
    answerPanel_->Child(slots).Button()->onClick = [&l] { l.RemoveAllLetters(); };
}

void GameScene::OpenPackDirect(int packId) {
    // FIXME: go through the pack tile and the pack-open transition once they land.
    Log& log = engine_.GetLog();
    const PackInfo* pack = nullptr;
    for (const auto& p : assets_.Packs())
        if (p.id == packId) pack = &p;
    if (!pack) {
        log.Write("--pack " + std::to_string(packId) + ": no such pack");
        return;
    }
    LevelScript& l = *level_;
    l.curPack = pack->id;
    l.maxLevels = static_cast<int>(pack->picturePaths.size());
    l.words.clear();
    std::string text = assets_.Text(pack->wordsPath, log);
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        l.words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    l.images.clear();
    for (const auto& pic : pack->picturePaths) l.images.push_back(assets_.Picture(pic, log));
    packImage_->Image()->sprite = assets_.Picture(pack->imagePath, log);
    menuPanel->SetActive(false);
    levelPanel->SetActive(true);
    l.LoadAlphabet();
    l.SetLevel(engine_.Prefs().GetInt("pack" + std::to_string(pack->id)));
    l.NextLevel();
}

void GameScene::AfterStart() {
    if (options_.pack) OpenPackDirect(*options_.pack);
}

void GameScene::BeforeFrame() { http_->Poll(); }

int GameScene::Settle(double timeoutSeconds) { return http_->Settle(timeoutSeconds); }

Vec2 GameScene::CoverToScreen(Vec2 c) const {
    Rect r = engine_.ScreenRect(*cover);
    return {r.x + c.x * r.width, r.y + c.y * r.height};
}

void GameScene::SnapshotComponents(json& s) {
    if (levelPanel->ActiveInHierarchy()) {
        const LevelScript& l = *level_;
        json lv;
        lv["pack"] = l.CurPack();
        lv["level"] = l.Level();
        lv["maxLevels"] = l.maxLevels;
        lv["word"] = l.Word();
        lv["levelText"] = levelText_->Text()->text;
        lv["coinsText"] = moneyText_->Text()->text;
        lv["hintLetters"] = l.HintLetters();
        lv["hint2Tappable"] = helperPanel_->Child(1).Button()->interactable;
        json slots = json::array();
        for (int i = 0; i < static_cast<int>(l.AnswerIDs().size()); ++i) {
            Element& slot = answerPanel_->Child(i);
            Element& face = slot.Child(AnswerParam::kFaceChild);
            int id = l.AnswerIDs()[static_cast<size_t>(i)];
            slots.push_back({{"text", id >= 0 ? face.Text()->text : std::string()},
                             {"filled", id >= 0},
                             {"green", face.Text()->color.g > 0.5f && face.Text()->color.r < 0.5f},
                             {"marker", slot.Child(AnswerParam::kMistakeChild).ActiveSelf()}});
        }
        lv["slots"] = std::move(slots);
        json pool = json::array();
        for (int i = 0; i < l.PoolSize(); ++i)
            pool.push_back({{"label", l.LettersChar()[static_cast<size_t>(i)]},
                            {"active", l.ActiveLetters()[static_cast<size_t>(i)] == 1}});
        lv["pool"] = std::move(pool);
        lv["crowdText"] = networkPanel_->ActiveInHierarchy() ? networkPanel_->Child(0).Text()->text : std::string();
        Color cc = networkPanel_->Image()->color;
        lv["crowdColor"] = json::array({cc.r, cc.g, cc.b, cc.a});
        s["level"] = std::move(lv);
    }
    json records = json::array();
    for (auto& r : analytics_->TakeRecords()) records.push_back(std::move(r));
    s["analytics"] = std::move(records);
}

} // namespace sw
