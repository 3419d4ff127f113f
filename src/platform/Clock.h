#pragma once
// The game clock: frame time is the real frame time multiplied by the time scale.

#include <algorithm>
#include <cstdint>

namespace sw {

// What a shell's frame loop hands the engine for the wall-clock time since its previous frame: a long
// stall (a dragged window, a background tab, a debugger) counts as a tenth of a second, not a jump.
inline constexpr double kLongestFrameSeconds = 0.1;
inline float WallFrameSeconds(double elapsedSeconds) {
    return static_cast<float>(std::min(kLongestFrameSeconds, std::max(0.0, elapsedSeconds)));
}

struct Clock {
    float frameTime = 0;         // seconds of game time since the previous frame
    float unscaledFrameTime = 0; // seconds of real (or simulated) time since the previous frame
    double gameTime = 0;         // seconds of game time since start, at the start of this frame
    double unscaledTime = 0;     // seconds of unscaled time since start
    float timeScale = 1;         // 0 stops game time: waits never finish, animations stand still
    std::uint64_t frame = 0;     // number of the current frame, from 1
};

} // namespace sw
