#pragma once
// PNG encoding and decoding for textures (libspng on the desktop, stb in the browser).
//
// Encoding is tuned for the save file, which stores the cover after every
// stroke: zlib level 1 and the SUB filter, with colour zeroed under fully
// transparent pixels (on a copy; the texture keeps its colour). That changes
// nothing the player can see and compresses the cleared areas to almost nothing.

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

// The texture as an 8-bit RGBA PNG; empty on the (unexpected) failure of the encoder.
std::vector<uint8_t> EncodePng(const Texture& texture);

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
