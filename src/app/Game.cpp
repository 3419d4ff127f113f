#include "app/Game.h"

#include "app/GameScene.h"
#include "platform/FileSystem.h"
#include "platform/PreferencesFile.h"

#include <iostream>

namespace sw {

std::unique_ptr<Game> Game::Create(const Options& options, std::unique_ptr<Backend> backend,
                                   std::string& error) {
    std::unique_ptr<Game> g(new Game());
    g->options_ = options;
    if (!EnsureDirectory(options.dataDir)) {
        error = "cannot create the data folder " + options.dataDir;
        return nullptr;
    }
    if (!g->assets_.Open(options.assetsDir, error)) return nullptr;
    g->backend_ = std::move(backend);
    g->engine_ = std::make_unique<Engine>(*g->backend_, options.screen, options.seed);
    Log& log = g->engine_->GetLog();
    // The preferences come from the data folder before any component reads them.
    g->prefsFile_ = PreferencesFile::Attach(*g->engine_, options.dataDir);
    // In script mode stdout carries only replies; the log goes to stderr when asked for.
    if (options.verbose) log.SetSink([](const std::string& line) { std::cerr << line << '\n'; });
    Locale locale = Locale::FromEnvironment(options.lang);
    if (options.date) locale.SetToday(*options.date);
    g->scene_ = std::make_unique<GameScene>(*g->engine_, g->assets_, g->options_, locale);
    g->scene_->Build();
    g->engine_->CreateComponents();
    g->scene_->AfterStart();
    return g;
}

Game::~Game() {
    // The scene's components go before the engine they live in.
    if (engine_) engine_->Root();
}

void Game::Frame(float dt) {
    scene_->BeforeFrame();
    engine_->RunFrame(dt);
}

int Game::Settle(double timeoutSeconds) {
    return scene_->Settle(timeoutSeconds);
}

void Game::Quit() {
    if (quit_) return;
    quit_ = true;
    engine_->Quit();
}

Vec2 Game::CoverToScreen(Vec2 cover) {
    return scene_->CoverToScreen(cover);
}

nlohmann::json Game::Layout() {
    return scene_->Layout(textFits_);
}

void Game::Resize(int width, int height, Rect safeArea) {
    ScreenInfo s = engine_->Screen();
    s.width = width;
    s.height = height;
    s.safeArea = safeArea;
    engine_->SetScreen(s);
}

nlohmann::json Game::Snapshot() {
    return scene_->Snapshot();
}

} // namespace sw
