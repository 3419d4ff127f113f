// The data folder's store with packs in progress, side by side in one run:
//
//   BM_StrokeCommit   what one finished stroke writes and fsyncs (journal: only the pack's entry;
//                     whole: the whole save.json, as every stroke wrote it before the journal),
//                     against the size of that stroke's cover PNG;
//   BM_PauseFold      the fold at a pause, and that save.json after it is byte for byte what the
//                     whole-file writer makes of the same record;
//   BM_ColdStart      the game binary started on a folder with 0, 10 and 30 packs in progress, to
//                     its first reply and out (a quit with nothing to write).
//
// Each pack in progress holds the shipped cover scratched to the full ink budget, as play leaves it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchCover.h"
#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PreferencesFile.h"
#include "platform/Store.h"
#include "platform/headless/HeadlessBackend.h"
#include "state/DataFiles.h"
#include "state/SaveCodec.h"
#include "state/SaveGame.h"

extern char** environ;

namespace {

using namespace sw;
using namespace sw::bench;

std::string MakeFolder(const std::string& what) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("sw-bench-store-" + what + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string(".");
}

// The covers of 30 packs in progress, made once for every benchmark.
struct Covers {
    Texture pristine = LoadCover();
    std::vector<std::vector<uint8_t>> png; // one per pack slot
    Covers() {
        for (unsigned seed = 1; seed <= 30; ++seed) {
            Texture t = pristine;
            ScratchTheInkBudget(t, seed);
            png.push_back(EncodePng(t));
        }
    }
};
const Covers& TheCovers() {
    static const Covers covers;
    return covers;
}

// One run of the game as far as the data folder goes.
struct Run {
    explicit Run(const std::string& dir) : engine(backend, ScreenInfo{}, 3) {
        prefs = PreferencesFile::Attach(engine, engine.AttachStore(dir, DataFiles::All()), DataFiles::kPrefs);
        save = &engine.Root().AddChild("save").AddComponent<SaveGame>();
        save->dataDir = dir;
        engine.CreateComponents();
    }
    HeadlessBackend backend;
    Engine engine;
    std::shared_ptr<PreferencesFile> prefs;
    SaveGame* save;
};

// A folder with `packs` packs in progress (their covers and ink keys), at rest.
std::string FolderWithPacks(int packs) {
    const std::string dir = MakeFolder("packs" + std::to_string(packs));
    Run r(dir);
    const std::vector<int> ids = DataFiles::PackIds();
    for (int i = 0; i < packs; ++i) {
        sheetsSave& e = *r.save->save.SheetFor(ids[static_cast<size_t>(i)]);
        e.bytes = TheCovers().png[static_cast<size_t>(i)];
        e.hint1Count = i % 3;
        r.save->MarkChanged(ids[static_cast<size_t>(i)]);
        r.engine.Prefs().SetFloat("eraser" + std::to_string(ids[static_cast<size_t>(i)]), 0.4f);
    }
    r.engine.Prefs().SetInt("coins", 500);
    r.save->SaveSheets();
    r.engine.Quit();
    return dir;
}

// Bytes the writer hands to write(2), from the kernel's count for this process.
uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// Bytes made durable: the size of every file fsynced (a folder's fsync counts nothing).
std::atomic<uint64_t> gFsynced{0};
int CountFsync(FsStep step, const std::string& path) {
    struct stat st {};
    if (step == FsStep::Fsync && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        gFsynced += static_cast<uint64_t>(st.st_size);
    return 0;
}

// One finished stroke on pack 3 with 30 packs in progress, to the disk: its ink, its new cover
// (encoded by the commit), and the commit of that frame. whole: every commit folds the journal,
// which is what writing save.json after every stroke costs.
void BM_StrokeCommit(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    const std::string dir = FolderWithPacks(30);
    {
        Run r(dir);
        Store& store = *r.engine.GetStore();
        Texture cover = TheCovers().pristine;
        ScratchTheInkBudget(cover, 77);
        uint64_t written = 0, fsynced = 0, png = 0, strokes = 0;
        for (auto _ : state) {
            state.PauseTiming();
            cover.ScaleAlpha(static_cast<int>(strokes * 13 % 500), static_cast<int>(strokes * 7 % 500), 0.5f);
            std::vector<uint8_t> pixels(cover.Data(), cover.Data() + cover.ByteSize());
            const uint64_t w0 = BytesWritten();
            gFsynced = 0;
            SetFsStepHookForTest(CountFsync);
            state.ResumeTiming();

            if (whole) r.save->Fold();
            r.engine.Prefs().SetFloat("eraser3", 0.5f - 0.001f * static_cast<float>(strokes));
            r.save->StoreCover(3, cover.width(), cover.height(), std::move(pixels));
            r.engine.RunFrame(1.0f / 60); // the stroke's frame ends: its commit
            store.Wait();                 // and reaches the disk

            state.PauseTiming();
            SetFsStepHookForTest(nullptr);
            written += BytesWritten() - w0;
            fsynced += gFsynced.load();
            r.save->TakeCovers();
            png += r.save->save.SheetFor(3)->bytes.size();
            ++strokes;
            state.ResumeTiming();
        }
        if (store.Failing()) state.SkipWithError("a commit failed");
        const double n = static_cast<double>(std::max<uint64_t>(strokes, 1));
        state.counters["written_B"] = static_cast<double>(written) / n;
        state.counters["fsynced_B"] = static_cast<double>(fsynced) / n;
        state.counters["png_B"] = static_cast<double>(png) / n;
        state.counters["fsynced_per_png"] =
            static_cast<double>(fsynced) / static_cast<double>(std::max<uint64_t>(png, 1));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StrokeCommit)
    ->ArgName("whole")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A pause after a stroke with 30 packs in progress: the fold, and save.json then byte for byte the
// whole-file writer's text of the same record.
void BM_PauseFold(benchmark::State& state) {
    const std::string dir = FolderWithPacks(30);
    bool identical = true;
    {
        Run r(dir);
        Texture cover = TheCovers().pristine;
        ScratchTheInkBudget(cover, 78);
        int strokes = 0;
        for (auto _ : state) {
            state.PauseTiming();
            cover.ScaleAlpha(strokes * 11 % 500, strokes * 5 % 500, 0.5f);
            r.save->StoreCover(5, cover.width(), cover.height(),
                               std::vector<uint8_t>(cover.Data(), cover.Data() + cover.ByteSize()));
            r.engine.RunFrame(1.0f / 60);
            r.engine.GetStore()->Wait();
            ++strokes;
            state.ResumeTiming();

            r.engine.Pause(true);

            state.PauseTiming();
            r.engine.Pause(false);
            r.save->TakeCovers();
            identical = identical && ReadWholeFile(JoinPath(dir, DataFiles::kSave)).value_or("") ==
                                         WriteSaveJson(r.save->save);
            state.ResumeTiming();
        }
    }
    if (!identical) state.SkipWithError("save.json after a pause is not the whole-file writer's text");
    state.counters["byte_identical"] = identical ? 1 : 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PauseFold)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One start of the game binary on dir: milliseconds to its first reply (the start) and to its
// exit (a quit with nothing to write); false when it failed.
bool StartOnce(const std::string& dir, const std::string& script, double& reply, double& exit) {
    const char* argv[] = {SW_GAME_BINARY, "--headless", "--script", script.c_str(), "--data-dir",
                          dir.c_str(),    "--ads",      "none",     "--stats-url",  "http://127.0.0.1:9/",
                          "--lang",       "en",         nullptr};
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    char c = 0;
    bool replied = false;
    while (!replied && read(out[0], &c, 1) == 1)
        replied = c == '\n';
    const auto t1 = std::chrono::steady_clock::now();
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t2 = std::chrono::steady_clock::now();
    reply = std::chrono::duration<double, std::milli>(t1 - t0).count();
    exit = std::chrono::duration<double, std::milli>(t2 - t0).count();
    return replied && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The game binary from its start to its first reply and out, on a fresh folder and on folders with
// 10 and 30 packs in progress, in turn within each round (so that a busy moment of the machine
// weighs on all three alike). The time is the 30 packs' start to the first reply; the counters give
// each median and the ratios to the fresh start, also to the exit.
void BM_ColdStart(benchmark::State& state) {
    const std::string fresh = MakeFolder("fresh");
    const std::string ten = FolderWithPacks(10), thirty = FolderWithPacks(30);
    const std::string script = fresh + ".jsonl";
    {
        std::ofstream out(script);
        out << "{\"op\":\"state\"}\n{\"op\":\"quit\"}\n";
    }
    std::vector<double> r0, r10, r30, e0, e10, e30;
    for (auto _ : state) {
        // A fresh folder stays fresh (the quit writes the first start's keys).
        for (const auto& e : std::filesystem::directory_iterator(fresh))
            std::filesystem::remove_all(e.path());
        double a, b, c, x, y, z;
        if (!StartOnce(fresh, script, a, x) || !StartOnce(ten, script, b, y) ||
            !StartOnce(thirty, script, c, z)) {
            state.SkipWithError("the game failed");
            break;
        }
        r0.push_back(a), r10.push_back(b), r30.push_back(c);
        e0.push_back(x), e10.push_back(y), e30.push_back(z);
        state.SetIterationTime(c / 1000);
    }
    state.counters["fresh_ms"] = Median(r0);
    state.counters["packs10_ms"] = Median(r10);
    state.counters["packs30_ms"] = Median(r30);
    state.counters["packs30_per_fresh"] = Median(r30) / Median(r0);
    state.counters["exit_fresh_ms"] = Median(e0);
    state.counters["exit_packs30_ms"] = Median(e30);
    state.counters["exit_packs30_per_fresh"] = Median(e30) / Median(e0);
    std::error_code ec;
    state.counters["save30_MB"] =
        static_cast<double>(std::filesystem::file_size(JoinPath(thirty, DataFiles::kSave), ec)) / 1e6;
    // SW_BENCH_KEEP=1 keeps the folders (to profile a start on them).
    if (!std::getenv("SW_BENCH_KEEP"))
        for (const std::string& d : {fresh, ten, thirty})
            std::filesystem::remove_all(d);
    std::filesystem::remove(script);
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15)->Repetitions(1);

} // namespace

BENCHMARK_MAIN();
