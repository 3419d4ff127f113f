#pragma once
// The random source: unseeded by default, seedable for reproducible runs.

#include <cstdint>
#include <optional>
#include <random>

namespace sw {

class Random {
  public:
    explicit Random(std::optional<std::uint64_t> seed = std::nullopt);
    // Uniform int in [lo, hi), hi excluded; lo when the range is empty.
    int Range(int lo, int hi);
    // Uniform float in [lo, hi], both bounds included.
    float Range(float lo, float hi);
    void Seed(std::uint64_t seed) { engine_.seed(seed); }

  private:
    std::mt19937_64 engine_;
};

} // namespace sw
