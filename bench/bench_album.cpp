// The album with all 300 levels solved: opening it (filling the cells, laying them out, the first
// frame, which decodes the first pictures in view) with the pictures not yet decoded and once they
// are, and one frame while it scrolls. The game runs headless (no drawing), so these are the game's
// own costs and the draw list each frame is replayed from; the goal for opening is under 100 ms, for a
// scrolling frame well under 16.7 ms.

#include <benchmark/benchmark.h>

#include "app/Album.h"
#include "app/Game.h"
#include "app/GameScene.h"
#include "app/Options.h"
#include "platform/DrawList.h"
#include "platform/FileSystem.h"
#include "platform/ScrollView.h"
#include "platform/headless/HeadlessBackend.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace sw;

// A data folder in which every level of every pack is solved; removed with everything the game wrote
// into it when it goes out of scope.
class SolvedFolder {
  public:
    SolvedFolder();
    ~SolvedFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    SolvedFolder(const SolvedFolder&) = delete;
    SolvedFolder& operator=(const SolvedFolder&) = delete;
    const std::string& Path() const { return dir_; }

  private:
    std::string dir_;
};

SolvedFolder::SolvedFolder() {
    char tmpl[] = "/tmp/sw-bench-album-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    const std::string& dir = dir_;
    const auto packs =
        nlohmann::json::parse(*ReadWholeFile(std::string(SW_SOURCE_ASSETS_DIR) + "/packs.json"));
    std::string prefs = "i\tcoins\t500\ni\tlanguage\t1\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n";
    int total = 0;
    for (const auto& p : packs) {
        const int n = static_cast<int>(p["pictures"].size());
        prefs += "i\tpack" + std::to_string(p["id"].get<int>()) + "\t" + std::to_string(n) + "\n";
        total += n;
    }
    prefs += "i\tcomplete\t" + std::to_string(total) + "\n";
    WriteFileAtomic(dir + "/prefs.txt", prefs);
}

std::unique_ptr<Game> MakeGame(const std::string& dir) {
    Options options;
    options.headless = true;
    options.dataDir = dir;
    options.assetsDir = SW_SOURCE_ASSETS_DIR;
    options.screen = ScreenInfo{1080, 1920, {0, 0, 1080, 1920}};
    options.ads = "none";
    options.statsUrl = "http://127.0.0.1:9/";
    options.lang = "en";
    std::string error;
    auto game = Game::Create(options, std::make_unique<HeadlessBackend>(), error);
    if (!game) std::abort();
    game->Frame(1.0f / 60);
    return game;
}

void BM_AlbumOpenCold(benchmark::State& state) {
    long listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SolvedFolder folder;
        auto game = MakeGame(folder.Path());
        state.ResumeTiming();
        game->Scene().GetAlbum().Open();
        game->Frame(1.0f / 60);
        listed = static_cast<long>(game->Scene().GetAlbum().Entries().size());
        state.PauseTiming();
        game.reset(); // before its folder goes
        state.ResumeTiming();
    }
    state.counters["levels"] = static_cast<double>(listed);
}
BENCHMARK(BM_AlbumOpenCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AlbumOpenWarm(benchmark::State& state) {
    const SolvedFolder folder;
    auto game = MakeGame(folder.Path());
    game->Scene().GetAlbum().Open();
    for (int i = 0; i < 120; ++i) // every picture in view decoded once
        game->Frame(1.0f / 60);
    for (auto _ : state) {
        game->Scene().GetAlbum().Open();
        game->Frame(1.0f / 60);
    }
    state.counters["levels"] = static_cast<double>(game->Scene().GetAlbum().Entries().size());
}
BENCHMARK(BM_AlbumOpenWarm)->Unit(benchmark::kMillisecond);

void BM_AlbumScrollFrame(benchmark::State& state) {
    const SolvedFolder folder;
    auto game = MakeGame(folder.Path());
    game->Scene().GetAlbum().Open();
    ScrollView* scroll = game->GetEngine().Find("albumScroll")->GetComponent<ScrollView>();
    int step = 0;
    DrawList list; // what the renderers would replay, texts as fixed blocks
    int token = 0;
    TextBlocks text = [&token](const TextRequest&) { return TextBlock{&token, 120, 30}; };
    for (auto _ : state) {
        // One wheel notch a frame, down the whole list and back: new pictures come into view.
        scroll->OnWheel(++step % 400 < 200 ? 1.0f : -1.0f);
        game->Frame(1.0f / 60);
        list.Build(game->GetEngine(), {1080, 1920, false}, text);
        benchmark::DoNotOptimize(list.Ops().size());
    }
}
BENCHMARK(BM_AlbumScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
