#pragma once
// The scene, put together by job: the builder makes the elements, the wiring adds the components,
// the automation reads and taps them, and the picture streaming decodes level pictures on demand.

#include "app/Assets.h"
#include "app/Options.h"
#include "app/SceneElements.h"
#include "platform/Engine.h"
#include "platform/LayoutReport.h"
#include "platform/Locale.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace sw {

class Album;
class HouseAds;
class Comfort;
class ShareCard;
class ComfortLayout;
class LevelScript;
class PictureStreaming;
class SceneAutomation;
class SceneLayout;
class SceneWiring;
class SyncService;
class SyncPanel;

class GameScene {
  public:
    GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale);
    ~GameScene();

    // Builds every element and component (nothing runs yet).
    void Build();
    // After the creation hooks: the start-up actions of the options (--pack).
    void AfterStart();
    // Work done before each frame (network transfers are polled here, pictures decoded).
    void BeforeFrame();
    // Lets transfers progress on the wall clock; returns how many are still in flight.
    int Settle(double timeoutSeconds);

    const SceneElements& Elements() const { return elements_; }
    LevelScript* Level() const;
    Album& GetAlbum() { return *album_; }
    ShareCard& GetShareCard() { return *share_; }
    SyncService& Sync() { return *sync_; }
    SyncPanel& GetSyncPanel() { return *syncPanel_; }
    nlohmann::json Snapshot();
    Vec2 CoverToScreen(Vec2 cover) const;
    // Queues a tap at the named element's centre; the next frame delivers it through the input path.
    void Tap(const std::string& name);
    // Whether a dialog covers the screens; with close, its close control is tapped where it has one.
    bool CloseTopPanel(bool close);
    // Back to the menu from the level screen, as its menu button does (at the level's end too, when
    // that button is hidden); nothing while a fade runs.
    void LeaveLevel();
    // Every visible element with its screen rectangle, for layout checks (the protocol's layout op).
    nlohmann::json Layout(const TextFitFn& fits);

  private:
    void BuildSync();
    Engine& engine_;
    const Assets& assets_;
    const Options& options_;
    Locale locale_;
    SceneElements elements_;
    std::unique_ptr<SceneWiring> wiring_;
    std::unique_ptr<SceneAutomation> automation_;
    std::unique_ptr<PictureStreaming> pictures_;
    std::unique_ptr<SceneLayout> layout_;
    std::unique_ptr<Album> album_;
    std::unique_ptr<ShareCard> share_;
    std::unique_ptr<HouseAds> houseAds_;
    std::unique_ptr<Comfort> comfort_;
    std::unique_ptr<ComfortLayout> comfortLayout_;
    std::unique_ptr<SyncService> sync_;
    std::unique_ptr<SyncPanel> syncPanel_;
};

} // namespace sw
