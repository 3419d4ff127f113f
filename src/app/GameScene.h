#pragma once
// The scene: every element of both screens and their panels, and the components wired to them.
// Element names that the automation protocol relies on are listed in the README.

#include "app/Assets.h"
#include "app/Options.h"
#include "app/Settings.h"
#include "platform/Engine.h"
#include "platform/Locale.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sw {

class LevelScript;
class LangSystem;
class SaveGame;
class ClearImage;
class SetCanvasBounds;
class LevelSetObjectsPosition;
class MainScript;
class PlaySounds;
class PackParam;
class AddCoins;
class DaylyCoins;
class Admob;
class Network;
class MyFacebook;
class Texture;
class HttpClient;
class AdKit;
class AnalyticsKit;

class GameScene {
  public:
    GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale);
    ~GameScene();

    // Builds every element and component (nothing runs yet).
    void Build();
    nlohmann::json Snapshot();
    Vec2 CoverToScreen(Vec2 cover) const;
    // After the creation hooks: the start-up actions of the options (--pack).
    void AfterStart();
    // Work done before each frame (network transfers are polled here).
    void BeforeFrame();
    // Lets transfers progress on the wall clock; returns how many are still in flight.
    int Settle(double timeoutSeconds);

    LevelScript* Level() const { return level_; }
    // Queues a tap at the named element's centre; the next frame delivers it through the input path.
    void Tap(const std::string& name);
    // Whether a dialog covers the screens; with close, its close control is tapped where it has one.
    bool CloseTopPanel(bool close);

    // Stable elements.
    Element* menuPanel = nullptr;
    Element* levelPanel = nullptr;
    Element* cover = nullptr;
    Element* controller = nullptr;

  private:
    void BuildBackground();
    void BuildLevelScreen(Element& parent);
    void BuildMenuScreen(Element& parent);
    void BuildPanels(Element& parent);
    void WireComponents();
    void WireLevel();
    void WireCover();
    void WireCoins();
    void WireMenu();
    void WireButtonSounds();
    std::vector<std::string> VisiblePanels() const;
    // The parts of the snapshot that read components: menu, packs, level, analytics.
    void SnapshotComponents(nlohmann::json& s);

    Engine& engine_;
    const Assets& assets_;
    const Options& options_;
    Locale locale_;
    Element* safeRoot_ = nullptr;
    Element* topBand_ = nullptr;
    Element* bottomBand_ = nullptr;

    // Level screen parts.
    Element* answerPanel_ = nullptr;
    Element* letterPanel_ = nullptr;
    Element* helperPanel_ = nullptr;
    Element* answerGlow_ = nullptr;
    Element* picture_ = nullptr;
    Element* packImage_ = nullptr;
    Element* cardText_ = nullptr;
    Element* levelText_ = nullptr;
    Element* moneyText_ = nullptr;
    Element* panelCoin_ = nullptr;
    Element* coinsCounter_ = nullptr;
    Element* menuButton_ = nullptr;
    Element* inkBar_ = nullptr;
    Element* inkFill_ = nullptr;
    Element* coinsPanel_ = nullptr;
    std::vector<Element*> indicators_;
    std::vector<Element*> flyingCoins_;
    Element* fadePanel_ = nullptr;

    // Menu screen parts.
    Element* menuTitle_ = nullptr;
    Element* menuCoins_ = nullptr;
    Element* packGrid_ = nullptr;
    Element* scrollView_ = nullptr;

    // Panels.
    Element* nextPanel_ = nullptr;
    Element* winPanel_ = nullptr;
    Element* networkPanel_ = nullptr;
    Element* buyCoinsPanel_ = nullptr;
    Element* unlockMenu_ = nullptr;
    Element* daylyCoinsPanel_ = nullptr;
    Element* languageMenu_ = nullptr;
    Element* settingsPanel_ = nullptr;
    struct Labels {
        Element *settingsTitle = nullptr, *soundLabel = nullptr, *languageLabel = nullptr,
                *languageName = nullptr, *languageFlag = nullptr, *rateLabel = nullptr, *groupLabel = nullptr,
                *buyTitle = nullptr, *buyDescription = nullptr, *unlockDescription = nullptr,
                *endPackTitle = nullptr, *endPackDescription = nullptr, *endPackBonus = nullptr,
                *dailyTitle = nullptr, *dailyDescription = nullptr, *hint1Description = nullptr,
                *hint2Description = nullptr;
        std::vector<Element*> continueLabels, yesLabels, noLabels, hintTitles;
    } labels_;

    // Platform kits the services use.
    Settings settings_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<AdKit> adKit_;
    std::unique_ptr<AnalyticsKit> analytics_;
    Element* downPanel_ = nullptr;

    // Textures the cover uses.
    std::shared_ptr<Texture> coverTexture_, originalCover_, brush_;

    // Components.
    LevelScript* level_ = nullptr;
    LangSystem* lang_ = nullptr;
    SaveGame* save_ = nullptr;
    ClearImage* clear_ = nullptr;
    SetCanvasBounds* bounds_ = nullptr;
    LevelSetObjectsPosition* levelLayout_ = nullptr;
    MainScript* main_ = nullptr;
    PlaySounds* sounds_ = nullptr;
    AddCoins* addCoins_ = nullptr;
    DaylyCoins* dayly_ = nullptr;
    Admob* admob_ = nullptr;
    Network* network_ = nullptr;
    std::vector<PackParam*> packs_;
};

} // namespace sw
