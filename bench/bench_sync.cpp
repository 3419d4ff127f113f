// A player's record at its largest: 30 packs with a level in progress each (a cover PNG of the size
// a real 512x512 cover encodes to), two devices' coins, a year of daily bonuses, merged with the
// server's copy and written to its wire form, as one sync exchange does; and read back.
#include "state/PrefKeys.h"
#include "sync/SyncFold.h"
#include "sync/SyncRecord.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr std::size_t kCoverBytes = 224 * 1024;

sw::SyncRecord FullRecord(const std::string& device, std::uint32_t seed) {
    std::mt19937 rng(seed);
    sw::SyncRecord r;
    for (int i = 0; i < 30; ++i) {
        const int pack = i < 20 ? i + 1 : 81 + i;
        r.Solve(pack, static_cast<std::int32_t>(rng() % 10));
        sw::SyncLevel l;
        l.level = r.Solved(pack);
        l.cover.resize(kCoverBytes);
        for (auto& b : l.cover)
            b = static_cast<std::uint8_t>(rng());
        l.ink = 0.5f;
        r.SetLevel(device, pack, std::move(l));
    }
    r.Earn(device, 5000);
    r.Spend(device, 1200);
    for (int d = 0; d < 365; ++d)
        r.ClaimBonus("2026-" + std::to_string(d));
    r.SetSetting(device, "language", 1);
    return r;
}

void BM_SyncMergeAndWrite30Packs(benchmark::State& state) {
    const auto local = FullRecord("phone", 1);
    const auto server = FullRecord("desktop", 2);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto merged = local;
        merged.Merge(server);
        const auto text = merged.Serialize();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["record_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SyncMergeAndWrite30Packs)->Unit(benchmark::kMillisecond);

void BM_SyncRead30Packs(benchmark::State& state) {
    const auto text = FullRecord("phone", 1).Serialize();
    for (auto _ : state) {
        auto r = sw::SyncRecord::Parse(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SyncRead30Packs)->Unit(benchmark::kMillisecond);

// What the game does before every exchange: the local progress (30 packs, each with a cover in
// progress) folded into a replica that already holds it, so nothing is stamped.
void BM_SyncFold30Packs(benchmark::State& state) {
    sw::SyncState s;
    s.device = "phone";
    sw::Preferences prefs;
    sw::saveFile save = sw::saveFile::Fresh();
    std::mt19937 rng(3);
    prefs.SetInt(sw::PrefKeys::kCoins, 500);
    for (int i = 0; i < 30; ++i) {
        const int pack = i < 20 ? i + 1 : 81 + i;
        prefs.SetInt(sw::PrefKeys::Pack(pack), static_cast<std::int32_t>(rng() % 10));
        prefs.SetFloat(sw::PrefKeys::Ink(pack), 0.5f);
        sw::sheetsSave* e = save.SheetFor(pack);
        e->bytes.resize(kCoverBytes);
        for (auto& b : e->bytes)
            b = static_cast<std::uint8_t>(rng());
    }
    const sw::SyncSettings settings{{"language", 1}, {"sounds", 1}};
    sw::SyncFold::Fold(prefs, save, settings, s);
    for (auto _ : state) {
        sw::SyncFold::Fold(prefs, save, settings, s);
        benchmark::DoNotOptimize(s.replica.Clock());
    }
}
BENCHMARK(BM_SyncFold30Packs)->Unit(benchmark::kMillisecond);

// sync.json's text for that record (made on the store's writer thread) and its copy (on the main
// thread, when the file changed).
void BM_SyncStateCopyAndText30Packs(benchmark::State& state) {
    sw::SyncState s;
    s.device = "phone";
    s.replica = FullRecord("phone", 1);
    for (auto _ : state) {
        auto copy = s;
        const std::string text = copy.ToText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SyncStateCopyAndText30Packs)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
