#pragma once
// The random draws that deal a level's letter pool. A level is dealt from a seed of its pack, its
// level index and the language, never from the game's random source: the pool is the same every
// time the level opens, on every start and every device (desktop and browser alike), so leaving
// and re-opening a level shows no new letters, which would otherwise give the word away (the
// letters common to every deal are the word's).
//
// The generator and the mapping to a range are this file's own (SplitMix64, and rejection of the
// top remainder), not the standard library's distributions, whose results differ between
// implementations.

#include <cstdint>

namespace sw {

class DealSource {
  public:
    static std::uint64_t SeedFor(int pack, int level, int language);

    explicit DealSource(std::uint64_t seed) : state_(seed) {}
    // A uniform int in [0, n); 0 when n <= 0.
    int Below(int n);

  private:
    std::uint64_t Next();
    std::uint64_t state_;
};

} // namespace sw
