#pragma once
// PNG encoding and decoding for textures: on the desktop libspng decodes and libdeflate compresses;
// in the browser stb does both.
//
// Encoding is tuned for the save file, which stores the cover after every
// stroke: an ordinary 8-bit RGBA PNG (one IDAT, one filter for every row) whose
// level and filter were chosen by measuring scratched covers (bench/bench_png),
// with colour zeroed under fully transparent pixels (on a copy; the texture
// keeps its colour). That changes nothing the player can see and compresses the
// cleared areas to almost nothing.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/Texture.h"

namespace sw {

// Largest side a PNG may declare; a file that claims more is rejected before
// anything is allocated for its pixels.
inline constexpr int kMaxPngSide = 8192;

// The row filters of PNG (filter method 0), by their type byte.
enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

struct PngEncodeOptions {
    int level = 1; // the compressor's level (libdeflate: 0 stored .. 12 smallest)
    PngFilter filter = PngFilter::Sub;
};

// What the cover is saved with, chosen by bench/bench_png on six covers (the shipped cover scratched
// by a tenth, a quarter and a third; three level pictures as covers, scratched by a quarter): at level
// 1, SUB is within 0.2 % of the smallest filter (UP) and the fastest of those that compress (NONE is
// 17 % larger, PAETH 1.8 % smaller at 1.6x the time); level 2 costs 1.3x the time for 5 % fewer
// bytes, level 6 3.1x for 15 %. A cover is encoded after every stroke, so speed wins.
inline constexpr PngEncodeOptions kCoverPng{1, PngFilter::Sub};

// The texture as an 8-bit RGBA PNG; empty on the (unexpected) failure of the encoder.
std::vector<uint8_t> EncodePng(const Texture& texture, PngEncodeOptions options = kCoverPng);

// RGBA8 pixels (bottom row first, width x height x 4 bytes) as a PNG; empty when the size does not
// match or the encoder fails.
inline std::vector<uint8_t> EncodePngPixels(int width, int height, const std::vector<uint8_t>& rgba) {
    Texture picture(width, height);
    if (picture.ByteSize() != rgba.size()) return {};
    std::memcpy(picture.MutableData(), rgba.data(), rgba.size());
    return EncodePng(picture);
}

// Decodes into an existing texture of the same size, converting any PNG
// colour type to RGBA8. Returns false and leaves the texture untouched when the
// data are not a complete PNG or the size differs. On success the whole
// texture is marked dirty; the caller applies it.
bool DecodePngInto(std::span<const uint8_t> png, Texture& texture);

// Decodes a PNG of any size up to kMaxPngSide on each side.
std::optional<Texture> DecodePng(std::span<const uint8_t> png);

} // namespace sw
