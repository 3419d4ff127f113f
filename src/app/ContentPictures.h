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

// A picture reduced to small grids of colours, composited over white: one grid for the whole
// picture and one for each of a few centred crops. Two files of the same picture compare equal
// whatever their encoding and size, and so do two that frame the same emoji a little larger or
// smaller on another ground (a round tile and a square level picture).
struct PicturePrint {
    static constexpr int kGrid = 8;
    static constexpr int kCrops = 10;
    using Grid = std::array<float, kGrid * kGrid * 3>;
    std::array<Grid, kCrops> crops{};
};

// nullopt when the data are not a PNG the game can decode.
std::optional<PicturePrint> PrintOfPng(std::span<const uint8_t> png);

// True when some crop of one matches a crop of the other of a size within a sixth of it more
// closely than different pictures ever do.
bool SamePicture(const PicturePrint& a, const PicturePrint& b);

// Faults of the pictures: a level picture or tile that is not a PNG, and a pack's tile that shows the
// same picture as a level of any pack (the tile is on screen while a level is played).
void CheckPictures(const Assets& assets, std::vector<std::string>& faults);

} // namespace sw
