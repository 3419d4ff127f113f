// The cover's costs on the main thread: one dab through ClearImage against a
// plain loop doing the same arithmetic, and the whole stroke end (ink key,
// PNG of the cover, save of a record with 30 packs in progress, the
// preferences flush of that frame), written in the background or durably.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <thread>

#include "BenchCover.h"
#include "platform/Engine.h"
#include "platform/PreferencesFile.h"
#include "platform/SetCanvasBounds.h"
#include "platform/Store.h"
#include "platform/headless/HeadlessBackend.h"
#include "scratch/ClearImage.h"
#include "state/SaveGame.h"

namespace {

using namespace sw;
using namespace sw::bench;

std::shared_ptr<Texture> BrushTexture() {
    const std::vector<float> mask = SoftBrush();
    auto t = std::make_shared<Texture>(kBrushSide, kBrushSide);
    for (int y = 0; y < kBrushSide; ++y)
        for (int x = 0; x < kBrushSide; ++x)
            t->SetPixel(x, y, {1, 1, 1, mask[static_cast<size_t>(y) * kBrushSide + x]});
    return t;
}

// The level screen as far as the cover goes, on a data folder of its own.
struct CoverBench {
    CoverBench(bool writeInBackground, bool encodeInBackground, int packs = 30)
        : engine(backend, ScreenInfo{1080, 1920, {0, 0, 1080, 1920}}, 5) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sw-bench-stroke-XXXXXX").string();
        folder = mkdtemp(pattern.data()) ? pattern : std::string(".");
        prefs =
            PreferencesFile::Attach(engine, engine.AttachStore(folder, DataFiles::All()), DataFiles::kPrefs);

        Element& root = engine.Root();
        root.AddComponent<SetCanvasBounds>();
        save = &root.AddChild("save").AddComponent<SaveGame>();
        save->dataDir = folder;
        save->writeInBackground = writeInBackground;
        cover = &root.AddChild("cover");
        cover->sizeDelta = {320, 320};
        cover->localScale = {2, 2, 1};
        cover->AddImage();
        clear = &cover->AddComponent<ClearImage>();
        clear->saveGame = save;
        clear->originalTexture = std::make_shared<Texture>(LoadCover());
        clear->texture = std::make_shared<Texture>(*clear->originalTexture);
        clear->eraser = BrushTexture();
        clear->textureSize = kCoverSide;
        clear->eraserSpace = 0.02f;
        clear->eraserSound = {std::make_shared<SoundClip>(SoundClip{"scratch", nullptr})};
        clear->encodeInBackground = encodeInBackground;
        engine.CreateComponents();

        // packs in progress (pack 3, the one played, among them), each with the shipped cover
        // scratched by a third.
        int seed = 1;
        for (int id : DataFiles::PackIds()) {
            if (seed > packs) break;
            Texture t = *clear->originalTexture;
            ScratchByAThird(t, static_cast<unsigned>(seed++));
            save->save.SheetFor(id)->bytes = EncodePng(t);
            save->MarkChanged(id);
        }
        // The pack in play starts from its saved cover, as after a restart.
        clear->StartLevel(3);
        save->SaveSheets();
        save->Flush();
    }
    ~CoverBench() {
        save->Flush();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Vec2 Screen(float u, float v) const {
        Rect r = engine.ScreenRect(*cover);
        return {r.x + u * r.width, r.y + v * r.height};
    }
    size_t FileSize() const {
        std::error_code ec;
        return static_cast<size_t>(std::filesystem::file_size(save->FileDirectory(), ec));
    }

    HeadlessBackend backend;
    Engine engine;
    std::string folder;
    std::shared_ptr<PreferencesFile> prefs;
    SaveGame* save;
    Element* cover;
    ClearImage* clear;
};

// One dab of the 64 x 64 brush inside the 512 x 512 cover, with everything a
// dab does: the touch mapping, the sound check, the upload of the dirty
// rectangle and the ink display.
void BM_ClearImageDab(benchmark::State& state) {
    CoverBench b(true, true);
    const Vec2 at = b.Screen(0.4f, 0.55f);
    for (auto _ : state) {
        b.clear->OnBeginDrag(at);
        b.clear->texture->TakeUploadRect();
    }
    benchmark::DoNotOptimize(b.clear->EraserCurLife());
}
BENCHMARK(BM_ClearImageDab)->Repetitions(9)->ReportAggregatesOnly(true);

// The baseline: the same arithmetic on the same 4096 pixels, nothing else.
void BM_PlainDab(benchmark::State& state) {
    Texture cover = LoadCover();
    std::vector<uint8_t> pixels(cover.Data(), cover.Data() + cover.ByteSize());
    const std::vector<float> brush = SoftBrush();
    const float maxInk = kCoverSide * kCoverSide * 0.25f;
    float ink = maxInk;
    const int x0 = 200, y0 = 250;
    for (auto _ : state) {
        for (int y = 0; y < kBrushSide; ++y) {
            uint8_t* row = pixels.data() + (static_cast<size_t>(y0 + y) * kCoverSide + x0) * 4;
            for (int x = 0; x < kBrushSide; ++x) {
                const float a = Texture::ToFloat(row[x * 4 + 3]);
                const float after = a * (1 - brush[static_cast<size_t>(y) * kBrushSide + x]);
                ink = std::clamp(ink - (a - after), 0.0f, maxInk);
                row[x * 4 + 3] = Texture::ToByte(after);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::DoNotOptimize(ink);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainDab)->Repetitions(9)->ReportAggregatesOnly(true);

// The finger lifts, with 10, 20 or 30 packs in progress: ClearImage's stroke end and the
// data folder's commit at the end of that frame (ink key and cover together).
//   mode 0: everything on the main thread (PNG, serialization, durable write)
//   mode 1: PNG on the main thread, serialization at the commit, durable write in the background
//   mode 2: the game's setting: only the pixel copy at the stroke end and the
//           pack's journal entry at the commit; encoding and the durable write
//           in the background.
void BM_StrokeEnd(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    CoverBench b(mode >= 1, mode == 2, static_cast<int>(state.range(1)));
    int stroke = 0;
    for (auto _ : state) {
        // A short stroke changes the cover, as rubbing does; strokes are
        // seconds apart, so the previous save has landed.
        state.PauseTiming();
        const float u = 0.1f + 0.8f * static_cast<float>(stroke % 37) / 37;
        const float v = 0.1f + 0.8f * static_cast<float>(stroke % 23) / 23;
        b.clear->OnBeginDrag(b.Screen(u, v));
        b.clear->OnDrag(b.Screen(u + 0.05f, v));
        ++stroke;
        // The previous stroke's commit has landed (a pause would fold the journal).
        b.engine.GetStore()->Wait();
        state.ResumeTiming();

        b.clear->OnEndDrag(b.Screen(u + 0.05f, v));
        b.engine.GetStore()->Commit(); // the end of the stroke's frame
    }
    b.save->Flush();
    b.save->TakeCovers();
    if (!b.save->save.SheetFor(3)->HasSavedCover()) state.SkipWithError("the cover never reached its entry");
    state.counters["file_MB"] = static_cast<double>(b.FileSize()) / 1e6;
}
BENCHMARK(BM_StrokeEnd)
    ->ArgNames({"mode", "packs"})
    ->Args({2, 10})
    ->Args({2, 20})
    ->Args({2, 30})
    ->Args({1, 30})
    ->Args({0, 30})
    ->Unit(benchmark::kMillisecond)
    // A fixed count: each stroke waits (untimed) for its durable write of the whole file, so letting
    // the library pick the count for the short timed part runs for many minutes.
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
