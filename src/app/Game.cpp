#include "app/Game.h"

#include "app/Comfort.h"
#include "app/GameScene.h"
#include "platform/FileSystem.h"
#include "platform/PreferencesFile.h"
#include "platform/Store.h"
#include "state/DataFiles.h"
#include "sync/SyncState.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace sw {

namespace {

// A data folder whose files cannot be read must not look like a first start (30 coins where the
// folder holds 500): the game refuses to start instead.
bool DataFolderReadable(const std::string& dir, std::string& error) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = "cannot read the data folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    ::closedir(d);
    for (const std::string& name : DataFiles::All()) {
        // Opened, not read: the save file of many covers is tens of megabytes.
        const ReadStatus status = ProbeFile(JoinPath(dir, name));
        if (status == ReadStatus::Unreadable) {
            error = "cannot read the data folder " + dir + ": " + name + " is " + DescribeReadStatus(status);
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<Game> Game::Create(const Options& options, std::unique_ptr<Backend> backend,
                                   std::string& error, int* exitStatus) {
    std::unique_ptr<Game> g(new Game());
    g->options_ = options;
    if (exitStatus) *exitStatus = 1;
    if (!EnsureDirectory(options.dataDir)) {
        error = "cannot create the data folder " + options.dataDir;
        return nullptr;
    }
    if (!DataFolderReadable(options.dataDir, error)) return nullptr;
#ifndef SW_HAVE_WEB
    // A second copy on the same folder would overwrite the first one's progress: it stops instead
    // (exit status 2). Running read-only was the other choice, but a player would then play on and
    // lose every step without noticing. The browser keeps one tab at a time its own way.
    if (!LockFolder(options.dataDir, error)) {
        if (exitStatus) *exitStatus = 2;
        return nullptr;
    }
#endif
    if (!g->assets_.Open(options.assetsDir, error)) return nullptr;
    g->backend_ = std::move(backend);
    g->engine_ = std::make_unique<Engine>(*g->backend_, options.screen, options.seed);
    g->engine_->SetReducedMotion(options.reducedMotion);
    Log& log = g->engine_->GetLog();
    // The store opens on every file of the folder, and finishes a commit cut short, before anything
    // is read; the preferences come from it before any component reads them.
    std::vector<std::string> files = DataFiles::All();
    files.push_back(Comfort::kFileName);
    files.push_back(SyncState::kFileName);
    Store& store = g->engine_->AttachStore(options.dataDir, files);
    g->prefsFile_ = PreferencesFile::Attach(*g->engine_, store, DataFiles::kPrefs);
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

bool Game::Quit() {
    if (quit_) return quitSaved_;
    quit_ = true;
    // Quit writes what is pending and, when that fails, tries once more (Store::Flush retries).
    quitSaved_ = engine_->Quit();
    if (!quitSaved_) {
        const Store* store = engine_->GetStore();
        std::cerr << "scratchword: progress could not be saved to the data folder " << options_.dataDir
                  << ": " << (store ? store->FailureText() : std::string("no store")) << '\n';
    }
    return quitSaved_;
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
