#pragma once
// The difficulty curve of the content check: packs the content tools ordered by difficulty must
// still go from easier to harder levels, and each such pack must not be easier than the one of its
// kind (ordinary or premium) before it.
//
// A level's difficulty is its letters over the eight languages plus its rarity: 60 minus the word's
// familiarity (ten times its Zipf frequency, which packs.json carries per level), never below 0.
// Packs marked "curve" in packs.json follow the curve; the others keep the order their players'
// saved progress counts on. A curve pack's "pinned" slots (1-based) hold levels that replaced a
// shipped level in place, since saved progress counts a shipped pack's levels in order: the rise
// is judged over its other levels, and the pinned ones still count in the pack's mean.

#include "app/Assets.h"

#include <string>
#include <vector>

namespace sw {

inline constexpr int kFamiliarWord = 60;

// words: the level's eight words; a word that breaks the word rule counts no letters.
int LevelDifficulty(const std::vector<std::string>& words, int familiarity);

void CheckCurve(const Assets& assets, std::vector<std::string>& faults);

} // namespace sw
