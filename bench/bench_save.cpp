// The save file with 30 packs in progress, each holding the cover scratched to
// the full ink budget (a quarter of it, as play leaves it) as PNG: writing (cached and cold) and reading
// against nlohmann's DOM, and the main-thread cost of a whole stroke end.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>

#include "BenchCover.h"
#include "platform/Store.h"
#include "state/SaveCodec.h"

namespace {

using namespace sw;
using namespace sw::bench;

struct SaveSetup {
    Texture cover = LoadCover();
    saveFile save;
    std::vector<uint8_t> altPng; // a different PNG to put into an entry, as a stroke would
    std::string text;
    std::string folder;

    SaveSetup() {
        unsigned seed = 1;
        for (auto* list : {&save.sheets, &save.premiumSheets})
            for (sheetsSave& entry : *list) {
                Texture t = cover;
                ScratchTheInkBudget(t, seed++);
                entry.bytes = EncodePng(t);
                entry.hint1Count = static_cast<int32_t>(seed % 3);
                entry.language = 1;
            }
        Texture t = cover;
        ScratchTheInkBudget(t, 999);
        altPng = EncodePng(t);
        ScratchTheInkBudget(cover, 1000);
        text = WriteSaveJson(save);
        folder = (std::filesystem::temp_directory_path() / ("sw-bench-save-" + std::to_string(::getpid())))
                     .string();
        EnsureDirectory(folder);
    }
    ~SaveSetup() { std::filesystem::remove_all(folder); }
};

SaveSetup& Setup() {
    static SaveSetup setup;
    return setup;
}

nlohmann::ordered_json ToJson(const std::vector<sheetsSave>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const sheetsSave& e : list)
        array.push_back({{"bytes", e.bytes},
                         {"hint1Count", e.hint1Count},
                         {"isHint2", e.isHint2},
                         {"language", e.language}});
    return array;
}

std::string NlohmannDump(const saveFile& save) {
    nlohmann::ordered_json root;
    root["sheets"] = ToJson(save.sheets);
    root["premiumSheets"] = ToJson(save.premiumSheets);
    return root.dump();
}

void FromJson(const nlohmann::json& array, std::vector<sheetsSave>& out) {
    for (size_t i = 0; i < out.size() && i < array.size(); ++i) {
        const nlohmann::json& e = array[i];
        out[i].bytes = e.at("bytes").get<std::vector<uint8_t>>();
        out[i].hint1Count = e.at("hint1Count").get<int32_t>();
        out[i].isHint2 = e.at("isHint2").get<int32_t>();
        out[i].language = e.at("language").get<int32_t>();
    }
}

void ReportSize(benchmark::State& state, size_t bytes) {
    state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_WriteNlohmann(benchmark::State& state) {
    SaveSetup& s = Setup();
    size_t size = 0;
    for (auto _ : state) {
        const std::string text = NlohmannDump(s.save);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    ReportSize(state, size);
}
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every entry serialized afresh.
void BM_WriteCold(benchmark::State& state) {
    SaveSetup& s = Setup();
    for (auto _ : state) {
        SaveJsonWriter writer;
        const std::string text = writer.Write(s.save);
        benchmark::DoNotOptimize(text.data());
    }
    ReportSize(state, s.text.size());
}
BENCHMARK(BM_WriteCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// After a stroke: one entry holds a new PNG, the other 29 come from the cache.
void BM_WriteCached(benchmark::State& state) {
    SaveSetup& s = Setup();
    saveFile save = s.save;
    SaveJsonWriter writer;
    writer.Write(save);
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::swap(save.sheets[4].bytes, s.altPng);
        writer.Invalidate(4);
        flip = !flip;
        state.ResumeTiming();
        const std::string text = writer.Write(save);
        benchmark::DoNotOptimize(text.data());
    }
    if (flip) std::swap(save.sheets[4].bytes, s.altPng);
    ReportSize(state, s.text.size());
}
BENCHMARK(BM_WriteCached)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadNlohmann(benchmark::State& state) {
    SaveSetup& s = Setup();
    for (auto _ : state) {
        const nlohmann::json root = nlohmann::json::parse(s.text);
        saveFile save;
        FromJson(root.at("sheets"), save.sheets);
        FromJson(root.at("premiumSheets"), save.premiumSheets);
        benchmark::DoNotOptimize(save.sheets.data());
    }
    ReportSize(state, s.text.size());
}
BENCHMARK(BM_ReadNlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Read(benchmark::State& state) {
    SaveSetup& s = Setup();
    for (auto _ : state) {
        saveFile save;
        if (!ReadSaveJson(s.text, save)) state.SkipWithError("the save file did not parse");
        benchmark::DoNotOptimize(save.sheets.data());
    }
    ReportSize(state, s.text.size());
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The durable replace of the whole file alone (temp, fsync, rename, fsync).
void BM_DurableWrite(benchmark::State& state) {
    SaveSetup& s = Setup();
    const std::string path = JoinPath(s.folder, "save.json");
    for (auto _ : state) {
        if (!WriteFileAtomic(path, s.text)) state.SkipWithError("write failed");
    }
    ReportSize(state, s.text.size());
}
BENCHMARK(BM_DurableWrite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// What the main thread does when the finger lifts: encode the cover, store the
// PNG in the pack's entry, serialize the record, and write it durably
// (state.range(0) == 0) or hand it to the background writer (1).
void BM_StrokeEnd(benchmark::State& state) {
    SaveSetup& s = Setup();
    const bool background = state.range(0) == 1;
    saveFile save = s.save;
    SaveJsonWriter writer;
    writer.Write(save);
    // The data folder's store with this one file as its source.
    Store store(s.folder, {"stroke.json"});
    Store::Parts next;
    bool changed = false;
    store.AddSource("stroke.json", [&]() -> Store::Producer {
        if (!changed) return {};
        changed = false;
        return [parts = next] { return parts; };
    });
    const std::string path = JoinPath(s.folder, "stroke.json");
    int stroke = 0;
    for (auto _ : state) {
        // Each stroke changes the cover a little, as rubbing does.
        state.PauseTiming();
        s.cover.ScaleAlpha(stroke % 512, (stroke * 7) % 512, 0.5f);
        ++stroke;
        state.ResumeTiming();

        save.sheets[4].bytes = EncodePng(s.cover);
        writer.Invalidate(4);
        if (background) {
            next = writer.WriteParts(save);
            changed = true;
            store.Commit();
        } else if (!WriteFileAtomic(path, writer.Write(save))) {
            state.SkipWithError("write failed");
        }

        // Strokes are seconds apart: let the background write land before the next.
        state.PauseTiming();
        store.Flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StrokeEnd)
    ->ArgName("background")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
