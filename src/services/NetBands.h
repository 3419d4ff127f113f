#pragma once
// The statistics server's reply to a bands fetch: how many players had 0-9 %, 10-19 %, ..., 90-100 %
// of their ink left on a level, for the level end's histogram.

#include <array>
#include <string>

namespace sw {

struct NetBands {
    static constexpr int kBands = 10;
    std::array<int, kBands> counts{};

    // Reads a reply body: one JSON object whose member "bands" is an array of ten whole numbers
    // 0 .. 2^31-1. False with a one-line reason for anything else (the chart is then left out).
    static bool FromJson(const std::string& text, NetBands& out, std::string& error);
    // The band of a whole percentage of ink left: 0 for 0..9, ..., 9 for 90..100.
    static int BandOf(int percent);
};

} // namespace sw
