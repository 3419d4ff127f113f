#pragma once
// The level end's sentence about the other players: how many played the level and how much ink they
// had left, against the player's own figure, in the player's language.

#include <string>

namespace sw {

struct CrowdText {
    std::string text;
    bool worse = false; // the player kept less ink than the others (the panel's second colour)

    // othersPercent: the others' figure in percent (above 0); mine: the player's ink fraction, 0..1.
    // Both are shown as whole percentages; equal figures get the shorter sentence.
    static CrowdText For(float othersPercent, int people, float mine, int language,
                         const std::string& decimalSeparator);
    // What the first player to solve a level reads instead of the others' figures.
    static std::string First(int language);
    // Short text for a player count: 999, 1.23K, 12.3K, 123K, 1.23M, ..., 1B.
    static std::string People(int people, const std::string& decimalSeparator);
};

} // namespace sw
