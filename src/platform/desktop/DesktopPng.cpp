// PNG on the desktop: libspng (the browser's body, platform/web, uses stb).
#include "platform/Png.h"

#include <spng.h>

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

int AppendToVector(spng_ctx*, void* user, void* data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + length);
    return 0;
}

std::vector<uint8_t> EncodePng(const Texture& texture) {
    const int width = texture.width();
    const int height = texture.height();
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

    // Top-down copy with colour zeroed where alpha is 0. The buffer is kept
    // between calls: the cover is encoded after every stroke.
    thread_local std::vector<uint8_t> rows;
    rows.resize(pixels * 4);
    FlipRows(texture.Data(), rows.data(), width, height);
    uint8_t* p = rows.data();
    for (size_t i = 0; i < pixels; ++i, p += 4) {
        if (p[3] == 0) std::memset(p, 0, 3);
    }

    CtxPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return {};
    std::vector<uint8_t> out;
    out.reserve(rows.size() / 2);
    if (spng_set_png_stream(ctx.get(), AppendToVector, &out) != 0) return {};
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);

    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return {};
    if (spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        return {};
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
