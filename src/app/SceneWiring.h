#pragma once
// The components of the scene: which element carries which, the scene values they are given, and
// the buttons bound to their operations. The platform kits the services use live here too.

#include "app/Assets.h"
#include "app/Options.h"
#include "app/SceneElements.h"
#include "app/Settings.h"
#include "platform/Engine.h"
#include "platform/Locale.h"

#include <memory>
#include <vector>

namespace sw {

class LevelHints;
class LevelScript;
class LevelTransitions;
class LangSystem;
class SaveGame;
class ClearImage;
class SetCanvasBounds;
class MainScript;
class PlaySounds;
class PackParam;
class AddCoins;
class DaylyCoins;
class Admob;
class Network;
class Texture;
class HttpClient;
class AdKit;
class AnalyticsKit;

// The components as the wiring made them; they live on the scene's elements.
struct SceneComponents {
    LevelScript* level = nullptr;
    LevelTransitions* transitions = nullptr;
    LevelHints* hints = nullptr;
    LangSystem* lang = nullptr;
    SaveGame* save = nullptr;
    ClearImage* clear = nullptr;
    SetCanvasBounds* bounds = nullptr;
    MainScript* main = nullptr;
    PlaySounds* sounds = nullptr;
    AddCoins* addCoins = nullptr;
    DaylyCoins* dayly = nullptr;
    Admob* admob = nullptr;
    Network* network = nullptr;
    AnalyticsKit* analytics = nullptr;
    std::vector<PackParam*> packs;
};

class SceneWiring {
  public:
    // locale must outlive the scene: the daily bonus keeps a pointer to it.
    SceneWiring(Engine& engine, const Assets& assets, const Options& options, const Locale& locale,
                const SceneElements& elements);
    ~SceneWiring();

    // Adds every component to its element (nothing runs until the engine creates them).
    void Wire();
    // After the creation hooks: button sounds, then the start-up actions of the options (--pack).
    void AfterStart();
    // Before each frame: the house ads follow a change of the player's language, and the coins panel
    // forgets its last message once it is closed.
    void BeforeFrame();
    HttpClient& Http() { return *http_; }
    AdKit& Ads() { return *adKit_; }
    const Settings& GetSettings() const { return settings_; }
    const SceneComponents& Components() const { return c_; }

  private:
    void WireLevel();
    void WireCover();
    void WireCoins();
    void WireMenu();
    void WireButtonSounds();

    Engine& engine_;
    const Assets& assets_;
    const Options& options_;
    const Locale& locale_;
    const SceneElements& e_;
    SceneComponents c_;

    Settings settings_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<AdKit> adKit_;
    std::unique_ptr<AnalyticsKit> analytics_;
    // Textures the cover uses.
    std::shared_ptr<Texture> coverTexture_, originalCover_, brush_;
    int adLanguage_ = -1; // the language the house ads were last given
};

} // namespace sw
