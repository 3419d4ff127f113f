#include "level/DealSource.h"

#include <initializer_list>
#include <limits>

namespace sw {

namespace {
// SplitMix64's output function: every bit of the input reaches every bit of the output.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

std::uint64_t DealSource::SeedFor(int pack, int level, int language) {
    std::uint64_t h = 0x5363726174636877ULL; // any fixed start; changing it changes every deal
    for (int v : {pack, level, language})
        h = Mix(h ^ static_cast<std::uint32_t>(v));
    return h;
}

std::uint64_t DealSource::Next() {
    state_ += 0x9e3779b97f4a7c15ULL;
    return Mix(state_);
}

int DealSource::Below(int n) {
    if (n <= 0) return 0;
    const auto range = static_cast<std::uint64_t>(n);
    // The largest multiple of n that fits: draws at or above it would favour the low values.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / range * range;
    std::uint64_t r = Next();
    while (r >= limit)
        r = Next();
    return static_cast<int>(r % range);
}

} // namespace sw
