#pragma once
// A CPU-side RGBA8 texture with float colour access, clamp addressing and
// dirty-rectangle bookkeeping, so a brush dab uploads only what it changed.
//
// Pixels are stored row-major from the bottom row up, x fastest: pixel (x, y)
// with y = 0 the bottom row, the way the game addresses the cover. PNG rows run
// top-down; the PNG bodies (platform/desktop, platform/web) flip them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Color.h"

namespace sw {

namespace detail {
constexpr std::array<float, 256> MakeByteToFloat() {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<float>(i) / 255.0f;
    return table;
}
inline constexpr std::array<float, 256> kByteToFloat = MakeByteToFloat();
} // namespace detail

// A rectangle of pixels; empty when w or h is 0.
struct DirtyRect {
    int x = 0, y = 0, w = 0, h = 0;

    bool Empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const DirtyRect&, const DirtyRect&) = default;
};

class Texture {
  public:
    // Sizes below 1 become 1 so that clamp addressing always has a pixel to reach.
    Texture(int w, int h);

    int width() const { return width_; }
    int height() const { return height_; }

    // Clamp addressing: a coordinate outside the texture reaches the nearest
    // edge pixel. Nothing outside the storage is ever read or written.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);

    // Brush fast path: alpha of pixel (x, y) (clamped) becomes alpha * keep,
    // colour unchanged. Returns the alpha removed, a - a * keep, computed on
    // floats before the result is stored as 8 bits, exactly as a GetPixel /
    // SetPixel pair would do it.
    float ScaleAlpha(int x, int y, float keep);

    // Whole-texture access, same order as the storage. SetPixels ignores an
    // array of the wrong length (returns false) and marks everything dirty.
    std::vector<Color> GetPixels() const;
    bool SetPixels(const std::vector<Color>& pixels);

    // Raw RGBA8 bytes, width * height * 4, bottom row first. After writing
    // through MutableData call MarkDirty for what changed.
    const uint8_t* Data() const { return data_.data(); }
    uint8_t* MutableData() { return data_.data(); }
    size_t ByteSize() const { return data_.size(); }

    // Marks the half-open pixel rectangle [x0, x1) x [y0, y1) as changed,
    // clipped to the texture.
    void MarkDirty(int x0, int y0, int x1, int y1);
    void MarkAllDirty() { MarkDirty(0, 0, width_, height_); }

    // The upload step: the rectangle changed since the last Apply becomes
    // ready for the renderer, and the version counts up.
    void Apply();
    // For the renderer: the union of the rectangles applied since the last
    // take (empty when none), then forgets them.
    DirtyRect TakeUploadRect();
    uint64_t Version() const { return version_; }

    // Float <-> 8-bit as the game's textures do it: round(v * 255), clamped.
    static uint8_t ToByte(float v) {
        if (!(v > 0.0f)) return 0; // also NaN
        if (v >= 1.0f) return 255;
        return static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
    static float ToFloat(uint8_t b) { return detail::kByteToFloat[b]; }

  private:
    struct Bounds {
        // Half-open; empty when x0 >= x1 or y0 >= y1. None() is inverted so
        // that growing it needs no emptiness test.
        int x0, y0, x1, y1;
        static constexpr Bounds None() {
            return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                    std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
        }
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
        void Add(int ax0, int ay0, int ax1, int ay1);
    };

    int ClampX(int x) const { return x < 0 ? 0 : (x >= width_ ? width_ - 1 : x); }
    int ClampY(int y) const { return y < 0 ? 0 : (y >= height_ ? height_ - 1 : y); }
    size_t IndexOf(int cx, int cy) const {
        return (static_cast<size_t>(cy) * static_cast<size_t>(width_) + static_cast<size_t>(cx)) * 4;
    }
    // Grows the pending rectangle by one pixel already clamped to the texture.
    // Stores only when the rectangle grows, which inside a dab is rare: byte
    // writes to the pixels may alias these fields, so each store costs.
    void TouchPixel(int x, int y) {
        if (x < pending_.x0) pending_.x0 = x;
        if (x >= pending_.x1) pending_.x1 = x + 1;
        if (y < pending_.y0) pending_.y0 = y;
        if (y >= pending_.y1) pending_.y1 = y + 1;
    }

    int width_;
    int height_;
    std::vector<uint8_t> data_;
    Bounds pending_ = Bounds::None(); // changed since the last Apply
    Bounds applied_ = Bounds::None(); // applied since the last TakeUploadRect
    uint64_t version_ = 0;
};

// Inline: a brush dab calls these thousands of times per frame.
inline Color Texture::GetPixel(int x, int y) const {
    const uint8_t* p = &data_[IndexOf(ClampX(x), ClampY(y))];
    return {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
}

inline void Texture::SetPixel(int x, int y, Color c) {
    x = ClampX(x);
    y = ClampY(y);
    // One four-byte store instead of four byte stores, each of which the
    // compiler would have to assume changes this object's fields.
    const uint8_t bytes[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    std::memcpy(&data_[IndexOf(x, y)], bytes, 4);
    TouchPixel(x, y);
}

inline float Texture::ScaleAlpha(int x, int y, float keep) {
    x = ClampX(x);
    y = ClampY(y);
    uint8_t& alpha = data_[IndexOf(x, y) + 3];
    const float a = ToFloat(alpha);
    const float after = a * keep;
    alpha = ToByte(after);
    TouchPixel(x, y);
    return a - after;
}

} // namespace sw
