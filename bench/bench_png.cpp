// PNG encoding of the cover scratched by a third: ours (zlib 1, SUB filter,
// colour zeroed under cleared pixels) against libpng with its defaults at zlib 6.

#include <benchmark/benchmark.h>
#include <png.h>

#include "BenchCover.h"

namespace {

using namespace sw;
using namespace sw::bench;

// The cover is loaded and scratched once, on the first call, and then shared. Both benchmarks
// fetch it before their timed loops, so that setup is not measured, and the fixed seed gives both
// encoders the same pixels.
const Texture& ScratchedCover() {
    static const Texture cover = [] {
        Texture t = LoadCover();
        ScratchByAThird(t, 1);
        return t;
    }();
    return cover;
}

// libpng calls this for each piece of output; the io pointer is the vector registered with
// png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng as a straightforward caller uses it: default filters, zlib level 6.
std::vector<uint8_t> EncodeLibpng(const Texture& t, int level) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(t.width()), static_cast<png_uint_32>(t.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<size_t>(t.height()));
    // Four bytes per RGBA pixel with no row padding: a width of 512 gives 2048.
    const size_t stride = static_cast<size_t>(t.width()) * 4;
    // The texture stores its bottom row first, so the pointers run backwards: at height 512, y = 0
    // points at row 511. No pixels are copied, so t must stay alive until png_write_png returns.
    for (int y = 0; y < t.height(); ++y) // PNG rows run top-down
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(t.Data() + stride * static_cast<size_t>(t.height() - 1 - y));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_EncodePng(benchmark::State& state) {
    const Texture& cover = ScratchedCover();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> png = EncodePng(cover);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    // The input never changes, so the last iteration's size stands for the run and lets speed be
    // weighed against compression.
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_LibpngLevel6(benchmark::State& state) {
    const Texture& cover = ScratchedCover();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> png = EncodeLibpng(cover, 6);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(size);
}
// Same unit and repetitions as BM_EncodePng, so the aggregates compare directly.
BENCHMARK(BM_LibpngLevel6)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
