// One dab of a 64 x 64 brush on a 512 x 512 cover: the texture's clamped,
// dirty-tracked pixel access against a plain loop doing the same arithmetic.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchCover.h"

namespace {

using namespace sw;
using namespace sw::bench;

constexpr int kX0 = 200, kY0 = 150; // bottom-left pixel of the dab

struct DabSetup {
    Texture cover = LoadCover();
    std::vector<float> brush = SoftBrush();
    float maxInk = kCoverSide * kCoverSide * 0.25f;
    float ink = maxInk;
};

// The dab as the game describes it: read a pixel, scale its alpha, spend the
// alpha removed, write the pixel back, then upload once.
void BM_DabGetSetPixel(benchmark::State& state) {
    DabSetup s;
    for (auto _ : state) {
        for (int y = 0; y < kBrushSide; ++y)
            for (int x = 0; x < kBrushSide; ++x) {
                Color c = s.cover.GetPixel(kX0 + x, kY0 + y);
                const float m = s.brush[static_cast<size_t>(y) * kBrushSide + x];
                const float after = c.a * (1 - m);
                s.ink = std::clamp(s.ink - (c.a - after), 0.0f, s.maxInk);
                c.a = after;
                s.cover.SetPixel(kX0 + x, kY0 + y, c);
            }
        s.cover.Apply();
        benchmark::DoNotOptimize(s.ink);
        s.cover.TakeUploadRect();
        s.ink = s.maxInk;
    }
}
BENCHMARK(BM_DabGetSetPixel)->Repetitions(9)->ReportAggregatesOnly(true);

// The same through the texture's alpha fast path.
void BM_DabScaleAlpha(benchmark::State& state) {
    DabSetup s;
    for (auto _ : state) {
        for (int y = 0; y < kBrushSide; ++y)
            for (int x = 0; x < kBrushSide; ++x) {
                const float m = s.brush[static_cast<size_t>(y) * kBrushSide + x];
                s.ink = std::clamp(s.ink - s.cover.ScaleAlpha(kX0 + x, kY0 + y, 1 - m), 0.0f, s.maxInk);
            }
        s.cover.Apply();
        benchmark::DoNotOptimize(s.ink);
        s.cover.TakeUploadRect();
        s.ink = s.maxInk;
    }
}
BENCHMARK(BM_DabScaleAlpha)->Repetitions(9)->ReportAggregatesOnly(true);

// The baseline: the same arithmetic on the same bytes, no clamping, no
// bookkeeping.
void BM_DabPlainLoop(benchmark::State& state) {
    DabSetup s;
    std::vector<uint8_t> pixels(s.cover.Data(), s.cover.Data() + s.cover.ByteSize());
    for (auto _ : state) {
        for (int y = 0; y < kBrushSide; ++y) {
            uint8_t* row = pixels.data() + (static_cast<size_t>(kY0 + y) * kCoverSide + kX0) * 4;
            for (int x = 0; x < kBrushSide; ++x) {
                const float a = Texture::ToFloat(row[x * 4 + 3]);
                const float m = s.brush[static_cast<size_t>(y) * kBrushSide + x];
                const float after = a * (1 - m);
                s.ink = std::clamp(s.ink - (a - after), 0.0f, s.maxInk);
                row[x * 4 + 3] = Texture::ToByte(after);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::DoNotOptimize(s.ink);
        benchmark::ClobberMemory();
        s.ink = s.maxInk;
    }
}
BENCHMARK(BM_DabPlainLoop)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
