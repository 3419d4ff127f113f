// PNG on the desktop: libspng decodes, libdeflate compresses (the browser's body, platform/web, uses stb).
#include "platform/Png.h"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sw {

namespace {

struct CtxDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using CtxPtr = std::unique_ptr<spng_ctx, CtxDeleter>;

// Ancillary chunks we never use (text, ICC, ...) may not make the decoder
// cache more than this.
constexpr size_t kChunkLimit = 16u << 20;

// Copies top-down PNG rows into a bottom-up texture (or back): the same
// operation in both directions.
void FlipRows(const uint8_t* src, uint8_t* dst, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + stride * static_cast<size_t>(height - 1 - row),
                    src + stride * static_cast<size_t>(row), stride);
}

// Decodes to top-down RGBA8 after checking the declared size; nullopt on any failure.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows; // top-down RGBA8
};

std::optional<Decoded> DecodeRows(std::span<const uint8_t> png, int wantWidth, int wantHeight) {
    if (png.empty()) return std::nullopt;
    CtxPtr ctx(spng_ctx_new(0));
    if (!ctx) return std::nullopt;
    spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
    spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit);
    if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0) return std::nullopt;

    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
    if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > kMaxPngSide || ihdr.height > kMaxPngSide)
        return std::nullopt;
    const int width = static_cast<int>(ihdr.width);
    const int height = static_cast<int>(ihdr.height);
    if (wantWidth > 0 && (width != wantWidth || height != wantHeight)) return std::nullopt;

    size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
    if (size != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return std::nullopt;

    Decoded out{width, height, std::vector<uint8_t>(size)};
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha, so palette and grey
    // images with transparency decode as they look.
    if (spng_decode_image(ctx.get(), out.rows.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
        return std::nullopt;
    return out;
}

} // namespace

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using CompressorPtr = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

// One compressor per thread and level, kept: the higher levels allocate megabytes of tables, and the
// cover is encoded after every stroke.
libdeflate_compressor* CompressorFor(int level) {
    thread_local CompressorPtr compressor;
    thread_local int compressorLevel = -1;
    if (!compressor || compressorLevel != level) {
        compressor.reset(libdeflate_alloc_compressor(level));
        compressorLevel = compressor ? level : -1;
    }
    return compressor.get();
}

uint8_t Average(uint8_t left, uint8_t up) {
    return static_cast<uint8_t>((left + up) >> 1);
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One row of filtered bytes (type byte first) from the row and the one above it (zeroed for the
// first row), both already with colour zeroed under clear pixels.
void FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* up, size_t stride, uint8_t* out) {
    *out++ = static_cast<uint8_t>(filter);
    constexpr size_t bpp = 4;
    switch (filter) {
    case PngFilter::None:
        std::memcpy(out, row, stride);
        return;
    case PngFilter::Sub:
        std::memcpy(out, row, bpp);
        for (size_t i = bpp; i < stride; ++i)
            out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
        return;
    case PngFilter::Up:
        for (size_t i = 0; i < stride; ++i)
            out[i] = static_cast<uint8_t>(row[i] - up[i]);
        return;
    case PngFilter::Average:
        for (size_t i = 0; i < stride; ++i)
            out[i] = static_cast<uint8_t>(row[i] - Average(i >= bpp ? row[i - bpp] : 0, up[i]));
        return;
    case PngFilter::Paeth:
        for (size_t i = 0; i < stride; ++i)
            out[i] = static_cast<uint8_t>(
                row[i] - (i >= bpp ? Paeth(row[i - bpp], up[i], up[i - bpp]) : Paeth(0, up[i], 0)));
        return;
    }
}

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Finishes the chunk whose 4-byte length and type start at out[at]: its length and CRC.
void CloseChunk(std::vector<uint8_t>& out, size_t at) {
    const size_t dataLength = out.size() - at - 8;
    PutBe32(out.data() + at, static_cast<uint32_t>(dataLength));
    const uint32_t crc = libdeflate_crc32(0, out.data() + at + 4, dataLength + 4);
    out.resize(out.size() + 4);
    PutBe32(out.data() + out.size() - 4, crc);
}

void OpenChunk(std::vector<uint8_t>& out, const char* type) {
    const uint8_t head[8] = {0,
                             0,
                             0,
                             0,
                             static_cast<uint8_t>(type[0]),
                             static_cast<uint8_t>(type[1]),
                             static_cast<uint8_t>(type[2]),
                             static_cast<uint8_t>(type[3])};
    out.insert(out.end(), head, head + 8);
}

} // namespace

std::vector<uint8_t> EncodePng(const Texture& texture, PngEncodeOptions options) {
    const int width = texture.width();
    const int height = texture.height();
    const size_t stride = static_cast<size_t>(width) * 4;
    const int level = std::clamp(options.level, 0, 12);
    if (options.filter > PngFilter::Paeth) return {};
    libdeflate_compressor* compressor = CompressorFor(level);
    if (!compressor) return {};

    // Filtered rows, top-down, colour zeroed where alpha is 0. The buffers are kept between calls.
    thread_local std::vector<uint8_t> filtered, rows;
    filtered.resize((stride + 1) * static_cast<size_t>(height));
    rows.assign(stride * 2, 0); // this row and the one above it, zeroed
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + stride * static_cast<size_t>(y & 1);
        const uint8_t* up = rows.data() + stride * static_cast<size_t>((y & 1) ^ 1);
        std::memcpy(row, texture.Data() + stride * static_cast<size_t>(height - 1 - y), stride);
        for (size_t i = 0; i < stride; i += 4)
            if (row[i + 3] == 0) std::memset(row + i, 0, 3);
        FilterRow(options.filter, row, up, stride, filtered.data() + (stride + 1) * static_cast<size_t>(y));
    }

    static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    const size_t bound = libdeflate_zlib_compress_bound(compressor, filtered.size());
    std::vector<uint8_t> out;
    out.reserve(8 + 25 + 12 + bound + 12);
    out.insert(out.end(), kSignature, kSignature + 8);

    OpenChunk(out, "IHDR");
    uint8_t ihdr[13] = {};
    PutBe32(ihdr, static_cast<uint32_t>(width));
    PutBe32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8; // bits per channel
    ihdr[9] = 6; // RGBA; compression, filter method and interlace stay 0
    out.insert(out.end(), ihdr, ihdr + 13);
    CloseChunk(out, 8);

    const size_t idat = out.size();
    OpenChunk(out, "IDAT");
    out.resize(idat + 8 + bound);
    const size_t packed =
        libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out.data() + idat + 8, bound);
    if (packed == 0) return {};
    out.resize(idat + 8 + packed);
    CloseChunk(out, idat);

    const size_t iend = out.size();
    OpenChunk(out, "IEND");
    CloseChunk(out, iend);
    return out;
}

bool DecodePngInto(std::span<const uint8_t> png, Texture& texture) {
    auto decoded = DecodeRows(png, texture.width(), texture.height());
    if (!decoded) return false;
    FlipRows(decoded->rows.data(), texture.MutableData(), decoded->width, decoded->height);
    texture.MarkAllDirty();
    return true;
}

std::optional<Texture> DecodePng(std::span<const uint8_t> png) {
    auto decoded = DecodeRows(png, 0, 0);
    if (!decoded) return std::nullopt;
    Texture texture(decoded->width, decoded->height);
    FlipRows(decoded->rows.data(), texture.MutableData(), decoded->width, decoded->height);
    texture.MarkAllDirty();
    return texture;
}

} // namespace sw
