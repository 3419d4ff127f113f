// PNG encoding of scratched covers, side by side in one run:
//
//   BM_Cover          ours (EncodePng with kCoverPng: libdeflate, level and filter as measured below)
//   BM_SpngZlib1Sub   the encoder before it: libspng on zlib level 1 with the SUB filter
//   BM_LibdeflateL1   libdeflate level 1 + SUB, the compressor's fastest useful setting
//   BM_LibpngLevel6   libpng as a straightforward caller uses it: default filters, zlib level 6
//
// on the shipped cover scratched by a third (the figure the goals are stated on), and BM_Sweep: every
// libdeflate level 1-9 with every filter over a set of covers (the shipped cover scratched by a tenth,
// a quarter and a third; three level pictures used as covers, scratched by a quarter), which is how
// kCoverPng was chosen. Medians of the repetitions are the figures to read.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <memory>
#include <string>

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

// The covers of the sweep: what a player's save holds, at several stages of scratching, and level
// pictures standing in for a cover with more detail than the foil.
const std::vector<Texture>& CoverSet() {
    static const std::vector<Texture> covers = [] {
        std::vector<Texture> out;
        for (const auto& [share, seed] : {std::pair{0.1, 3u}, {0.25, 2u}, {1.0 / 3.0, 1u}}) {
            Texture t = LoadCover();
            ScratchAway(t, share, seed);
            out.push_back(std::move(t));
        }
        unsigned seed = 10;
        for (const char* picture : {"1/01.png", "7/04.png", "104/02.png"}) {
            Texture t = LoadPicture(picture);
            ScratchTheInkBudget(t, seed++);
            out.push_back(std::move(t));
        }
        return out;
    }();
    return covers;
}

// ---- The encoder before libdeflate, kept here to compare against --------------------------------

int AppendSpng(spng_ctx*, void* user, void* data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    return 0;
}

std::vector<uint8_t> EncodeSpngZlib1Sub(const Texture& t) {
    const size_t stride = static_cast<size_t>(t.width()) * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(t.height()));
    for (int y = 0; y < t.height(); ++y)
        std::memcpy(rows.data() + stride * static_cast<size_t>(y),
                    t.Data() + stride * static_cast<size_t>(t.height() - 1 - y), stride);
    for (size_t i = 0; i < rows.size(); i += 4)
        if (rows[i + 3] == 0) std::memset(rows.data() + i, 0, 3);
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    std::vector<uint8_t> out;
    out.reserve(rows.size() / 2);
    spng_set_png_stream(ctx.get(), AppendSpng, &out);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(t.width());
    ihdr.height = static_cast<uint32_t>(t.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &ihdr);
    if (spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        return {};
    return out;
}

// ---- libpng ------------------------------------------------------------------------------------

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

// ---- The benchmarks ----------------------------------------------------------------------------

template <typename Encode> void Run(benchmark::State& state, Encode encode) {
    const Texture& cover = ScratchedCover();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> png = encode(cover);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(size);
}

// Interleaved repetitions, so that a noisy neighbour on the machine hits every encoder alike.
#define SW_PNG_BENCH(name)                                                                                   \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)

void BM_Cover(benchmark::State& state) {
    Run(state, [](const Texture& t) { return EncodePng(t); });
}
SW_PNG_BENCH(BM_Cover);

void BM_SpngZlib1Sub(benchmark::State& state) {
    Run(state, EncodeSpngZlib1Sub);
}
SW_PNG_BENCH(BM_SpngZlib1Sub);

void BM_LibdeflateL1(benchmark::State& state) {
    Run(state, [](const Texture& t) { return EncodePng(t, {1, PngFilter::Sub}); });
}
SW_PNG_BENCH(BM_LibdeflateL1);

void BM_LibpngLevel6(benchmark::State& state) {
    Run(state, [](const Texture& t) { return EncodeLibpng(t, 6); });
}
SW_PNG_BENCH(BM_LibpngLevel6);

// All covers of the set once per iteration: time for the set, bytes for the set.
void BM_Sweep(benchmark::State& state) {
    const PngEncodeOptions options{static_cast<int>(state.range(0)), static_cast<PngFilter>(state.range(1))};
    size_t size = 0;
    for (auto _ : state) {
        size = 0;
        for (const Texture& cover : CoverSet()) {
            const std::vector<uint8_t> png = EncodePng(cover, options);
            size += png.size();
            benchmark::DoNotOptimize(png.data());
        }
    }
    state.counters["set_bytes"] = static_cast<double>(size);
    state.SetLabel("level " + std::to_string(options.level) + " filter " +
                   std::to_string(static_cast<int>(options.filter)));
}
BENCHMARK(BM_Sweep)
    ->ArgsProduct({{1, 2, 3, 4, 6, 9}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
