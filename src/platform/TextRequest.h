#pragma once
// What a text renderer is asked to draw, and the key its cache of drawn texts is looked up by.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace sw {

enum class TextHAlign { Left, Center, Right };

struct TextRequest {
    std::string text;  // UTF-8; '\n' breaks the line
    int pixelSize = 0; // the font's em size in output pixels
    int boxWidth = 0;  // pixels
    int boxHeight = 0; // pixels
    bool bold = true;
    bool wrap = true;
    bool shrinkToFit = true;
    TextHAlign align = TextHAlign::Center;
    bool operator==(const TextRequest&) const = default;
};

// The smallest size a text that does not fit is shrunk to (pixels): below a quarter of its size it
// would be unreadable, and below 6 pixels on any screen.
inline int SmallestPixelSize(int pixelSize) {
    constexpr int kFloor = 6;
    return pixelSize <= kFloor ? pixelSize : std::max(kFloor, pixelSize / 4);
}

struct TextRequestHash {
    std::size_t operator()(const TextRequest& r) const {
        std::size_t h = std::hash<std::string>()(r.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(static_cast<std::size_t>(r.pixelSize));
        mix(static_cast<std::size_t>(r.boxWidth));
        mix(static_cast<std::size_t>(r.boxHeight));
        mix(static_cast<std::size_t>(r.bold) | static_cast<std::size_t>(r.wrap) << 1 |
            static_cast<std::size_t>(r.shrinkToFit) << 2 | static_cast<std::size_t>(r.align) << 3);
        return h;
    }
};

} // namespace sw
