#pragma once
// Small value types and the rounding rules the game's arithmetic relies on.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sw {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(Vec3, Vec3) = default;
};

struct Vec2i {
    int x = 0, y = 0;
    friend constexpr bool operator==(Vec2i, Vec2i) = default;
};

// An axis-aligned rectangle: x, y is the lower-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend constexpr bool operator==(Rect, Rect) = default;
};

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

// The whole number closest to v; an exact half goes to the even neighbour (12.5 -> 12, 37.5 -> 38).
// Used wherever a float becomes an int for display, layout or reports.
inline int Nearest(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Smallest integer not below v.
inline int CeilToInt(float v) {
    return static_cast<int>(std::ceil(v));
}

} // namespace sw
