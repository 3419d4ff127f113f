#include "platform/Random.h"

#include <cmath>

namespace sw {

Random::Random(std::optional<std::uint64_t> seed) {
    if (seed) {
        engine_.seed(*seed);
    } else {
        std::random_device rd;
        engine_.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(engine_);
}

float Random::Range(float lo, float hi) {
    if (!(hi > lo)) return lo;
    // uniform_real_distribution excludes hi; widen by one ulp so both bounds can come out.
    std::uniform_real_distribution<float> d(lo, std::nextafter(hi, INFINITY));
    float v = d(engine_);
    return v > hi ? hi : v;
}

} // namespace sw
