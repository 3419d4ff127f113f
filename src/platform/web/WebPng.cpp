// PNG for the browser build: stb_image decodes, stb_image_write encodes (no zlib or libspng there).
// Same contract as the desktop's (platform/desktop/DesktopPng.cpp): sizes are checked before pixels
// are allocated, rows are flipped between PNG's top-down order and the textures' bottom-up order, and
// the encoder zeroes the colour under fully transparent pixels.
#include "platform/Png.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBIW_NO_STDIO // not available in every version; harmless where it is not
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace sw {

namespace {

void FlipRows(const uint8_t* src, uint8_t* dst, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(dst + stride * static_cast<size_t>(height - 1 - row),
                    src + stride * static_cast<size_t>(row), stride);
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

struct Decoded {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, StbFree> rows; // top-down RGBA8
};

std::optional<Decoded> DecodeRows(std::span<const uint8_t> png, int wantWidth, int wantHeight) {
    if (png.empty() || png.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(png.data());
    const int length = static_cast<int>(png.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxPngSide || h > kMaxPngSide) return std::nullopt;
    if (wantWidth > 0 && (w != wantWidth || h != wantHeight)) return std::nullopt;
    Decoded out;
    out.rows.reset(stbi_load_from_memory(bytes, length, &out.width, &out.height, &channels, 4));
    if (!out.rows || out.width != w || out.height != h) return std::nullopt;
    return out;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

} // namespace

std::vector<uint8_t> EncodePng(const Texture& texture, PngEncodeOptions options) {
    const int width = texture.width();
    const int height = texture.height();
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rows(pixels * 4);
    FlipRows(texture.Data(), rows.data(), width, height);
    uint8_t* p = rows.data();
    for (size_t i = 0; i < pixels; ++i, p += 4)
        if (p[3] == 0) std::memset(p, 0, 3);
    // stb picks each row's filter itself; only the level is taken.
    stbi_write_png_compression_level = std::max(1, options.level);
    std::vector<uint8_t> out;
    out.reserve(rows.size() / 4);
    if (!stbi_write_png_to_func(Append, &out, width, height, 4, rows.data(), width * 4)) return {};
    return out;
}

bool DecodePngInto(std::span<const uint8_t> png, Texture& texture) {
    auto decoded = DecodeRows(png, texture.width(), texture.height());
    if (!decoded) return false;
    FlipRows(decoded->rows.get(), texture.MutableData(), decoded->width, decoded->height);
    texture.MarkAllDirty();
    return true;
}

std::optional<Texture> DecodePng(std::span<const uint8_t> png) {
    auto decoded = DecodeRows(png, 0, 0);
    if (!decoded) return std::nullopt;
    Texture texture(decoded->width, decoded->height);
    FlipRows(decoded->rows.get(), texture.MutableData(), decoded->width, decoded->height);
    texture.MarkAllDirty();
    return texture;
}

} // namespace sw
