#pragma once
// Picture rules of the content check.

#include "app/Assets.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw {

// A picture reduced to a small grid of colours, composited over white, so that two files that show
// the same pixels (another encoding, another size) compare equal.
struct PicturePrint {
    static constexpr int kGrid = 16;
    std::array<uint8_t, kGrid * kGrid * 3> rgb{};
};

// nullopt when the data are not a PNG the game can decode.
std::optional<PicturePrint> PrintOfPng(std::span<const uint8_t> png);

// True when the two prints differ by less than what re-encoding or rescaling one picture can cause.
bool SamePicture(const PicturePrint& a, const PicturePrint& b);

// Faults of the pictures: a level picture or tile that is not a PNG, and a pack's tile that shows the
// same pixels as a level picture of any pack (the tile is on screen while a level is played).
void CheckPictures(const Assets& assets, std::vector<std::string>& faults);

} // namespace sw
