#pragma once
// The running game: backend, engine, assets and scene, put together once from the options.

#include "app/Assets.h"
#include "app/Options.h"
#include "platform/Engine.h"
#include "platform/LayoutReport.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace sw {

class GameScene;
class PreferencesFile;

class Game {
  public:
    // Builds everything; nothing half-built escapes: on failure returns null with one line in error.
    // exitStatus (when given) gets the status the process should end with on failure: 2 when another
    // copy of the game holds the data folder, else 1.
    static std::unique_ptr<Game> Create(const Options& options, std::unique_ptr<Backend> backend,
                                        std::string& error, int* exitStatus = nullptr);
    ~Game();

    Engine& GetEngine() { return *engine_; }
    GameScene& Scene() { return *scene_; }
    const Options& GetOptions() const { return options_; }
    float FrameTime() const { return options_.dt; }

    // One frame of dt seconds: network transfers are polled, then the engine runs its frame.
    void Frame(float dt);
    // Lets HTTP transfers progress on the wall clock without a frame; returns how many are still in flight.
    int Settle(double timeoutSeconds);
    // The app is being closed: flush what the platform holds.
    // False (with one line on stderr) when the data folder refused the last
    // writes: the process should then end with a non-zero status.
    bool Quit();
    // Screen pixel of a cover coordinate (0..1 from the bottom-left), through the camera.
    Vec2 CoverToScreen(Vec2 cover);
    // The automation snapshot.
    nlohmann::json Snapshot();
    // Every visible element with its screen rectangle (the protocol's layout op).
    nlohmann::json Layout();
    // The screen turned or the window was resized: the layouts follow in the next frame. The touch
    // flag and pixel ratio stay the device's.
    void Resize(int width, int height, Rect safeArea);
    // How texts are measured for Layout; without one, texts are reported without "fits".
    void SetTextFit(TextFitFn fits) { textFits_ = std::move(fits); }

  private:
    Game() = default;
    Options options_;
    Assets assets_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GameScene> scene_;
    std::shared_ptr<PreferencesFile> prefsFile_;
    bool quit_ = false;
    bool quitSaved_ = true;
    TextFitFn textFits_;
};

} // namespace sw
