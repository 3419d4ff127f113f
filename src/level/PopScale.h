#pragma once
// The pop of an answer slot's face and of a letter tile: the target scales linearly from where it is
// to `end`, by `speed` per second of frame time, for as long as `direction` still holds `mine`. The
// last show or hide call sets the direction, so a routine running the other way ends at its next
// step without touching the scale. With reduced motion the target takes its end scale at the first
// step and the routine still lasts as long.

#include "platform/Clock.h"
#include "platform/Element.h"
#include "platform/Math.h"
#include "platform/Routine.h"

#include <cstdint>

namespace sw {

// direction is the owner's field; the owner stops its routines before it goes.
inline Routine PopScale(const Clock& clock, Element& target, Vec3 end, const std::int32_t& direction,
                        std::int32_t mine, float speed, bool reducedMotion = false) {
    const Vec3 start = target.localScale;
    float t = 0;
    while (t < 1 && direction == mine) {
        t = Clamp01(t + clock.frameTime * speed);
        target.localScale = reducedMotion ? end : Lerp(start, end, t);
        co_await NextFrame();
    }
}

} // namespace sw
