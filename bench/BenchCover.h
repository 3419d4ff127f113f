#pragma once
// Shared inputs of the benchmarks: the shipped cover (or a stand-in when the
// asset is not there yet), a soft round brush, and a cover scratched by a third.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"

namespace sw::bench {

inline constexpr int kCoverSide = 512;
inline constexpr int kBrushSide = 64;

// A foil-like 512 x 512 stand-in: a soft gradient with fine grain and a faint
// diagonal pattern, fully opaque.
inline Texture GeneratedCover() {
    Texture t(kCoverSide, kCoverSide);
    std::mt19937 rng(12345);
    uint8_t* p = t.MutableData();
    for (int y = 0; y < kCoverSide; ++y)
        for (int x = 0; x < kCoverSide; ++x, p += 4) {
            const int base = 150 + (x + y) * 60 / (2 * kCoverSide) + (((x + y) / 8) % 2) * 6;
            const int grain = static_cast<int>(rng() % 17) - 8;
            const int v = std::clamp(base + grain, 0, 255);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v);
            p[2] = static_cast<uint8_t>(std::min(255, v + 8));
            p[3] = 255;
        }
    return t;
}

// assets/cover.png when present, else the stand-in.
inline Texture LoadCover(bool* fromAsset = nullptr) {
    if (const auto file = ReadWholeFile(JoinPath(SW_SOURCE_ASSETS_DIR, "cover.png"))) {
        const auto* data = reinterpret_cast<const uint8_t*>(file->data());
        if (auto cover = DecodePng({data, file->size()})) {
            if (fromAsset) *fromAsset = true;
            return std::move(*cover);
        }
    }
    if (fromAsset) *fromAsset = false;
    return GeneratedCover();
}

// Erase strength per brush pixel, row by row from the bottom: 1 in the middle
// falling smoothly to 0 at the rim.
inline std::vector<float> SoftBrush(int side = kBrushSide) {
    std::vector<float> mask(static_cast<size_t>(side) * side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const float t = std::clamp(1.0f - d, 0.0f, 1.0f);
            mask[static_cast<size_t>(y) * side + x] = t * t * (3 - 2 * t);
        }
    return mask;
}

inline double TotalAlpha(const Texture& t) {
    double sum = 0;
    for (size_t i = 3; i < t.ByteSize(); i += 4)
        sum += t.Data()[i];
    return sum / 255.0;
}

// Random strokes of dabs until a third of the cover's alpha is gone.
// Rubs share of the cover's alpha away with random strokes of the soft brush.
inline void ScratchAway(Texture& cover, double share, unsigned seed) {
    const std::vector<float> brush = SoftBrush();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 1.0f);
    const double target = TotalAlpha(cover) * (1.0 - share);
    float x = pos(rng) * cover.width(), y = pos(rng) * cover.height();
    float angle = pos(rng) * 6.283f;
    while (TotalAlpha(cover) > target) {
        for (int step = 0; step < 20; ++step) {
            angle += (pos(rng) - 0.5f) * 0.6f;
            x = std::clamp(x + std::cos(angle) * 12.0f, 0.0f, cover.width() - 1.0f);
            y = std::clamp(y + std::sin(angle) * 12.0f, 0.0f, cover.height() - 1.0f);
            const int x0 = static_cast<int>(x) - kBrushSide / 2, y0 = static_cast<int>(y) - kBrushSide / 2;
            for (int by = 0; by < kBrushSide; ++by)
                for (int bx = 0; bx < kBrushSide; ++bx)
                    cover.ScaleAlpha(x0 + bx, y0 + by,
                                     1.0f - brush[static_cast<size_t>(by) * kBrushSide + bx]);
        }
        if (pos(rng) < 0.2f) x = pos(rng) * cover.width(), y = pos(rng) * cover.height();
    }
    cover.Apply();
}

// A level picture (assets/packs/<path>) as a cover's content, or the stand-in when it is not there.
inline Texture LoadPicture(const std::string& path) {
    if (const auto file = ReadWholeFile(JoinPath(SW_SOURCE_ASSETS_DIR, "packs/" + path))) {
        const auto* data = reinterpret_cast<const uint8_t*>(file->data());
        if (auto picture = DecodePng({data, file->size()})) return std::move(*picture);
    }
    return GeneratedCover();
}

inline void ScratchByAThird(Texture& cover, unsigned seed) {
    ScratchAway(cover, 1.0 / 3.0, seed);
}

// As far as a level's ink goes: a quarter of the cover, the way play leaves it.
inline void ScratchTheInkBudget(Texture& cover, unsigned seed) {
    ScratchAway(cover, 0.25, seed);
}

} // namespace sw::bench
