#pragma once
// The game clock: frame time is the real frame time multiplied by the time scale.

#include <cstdint>

namespace sw {

struct Clock {
    float frameTime = 0;         // seconds of game time since the previous frame
    float unscaledFrameTime = 0; // seconds of real (or simulated) time since the previous frame
    double gameTime = 0;         // seconds of game time since start, at the start of this frame
    double unscaledTime = 0;     // seconds of unscaled time since start
    float timeScale = 1;         // 0 stops game time: waits never finish, animations stand still
    std::uint64_t frame = 0;     // number of the current frame, from 1
};

} // namespace sw
