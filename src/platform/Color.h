#pragma once
// Colours as four floats 0..1, the form the game's scene values and textures use.

namespace sw {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kClear{1, 1, 1, 0};

} // namespace sw
