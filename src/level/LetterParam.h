#pragma once
// Pop animation of one letter tile of the pool: the tile grows to full size when it becomes usable
// and shrinks to nothing when it goes away, linearly over 1 / animSpeed seconds from whatever scale
// it has. The last call decides the direction: a routine running the other way ends at its next step
// without touching the scale. The tile's button follows the direction at once.
//
// Frame by frame (dt = frame time, animSpeed 7.5):
//   call frame : direction and button set; t = dt * 7.5; scale = lerp(start, end, t)
//   each next  : t += dt * 7.5 (clamped to 1); scale = lerp(start, end, t)
//   after t = 1: the routine ends at its next step, the scale exactly at the end value

#include "platform/Component.h"
#include "platform/Math.h"

#include <cstdint>

namespace sw {

class LetterParam : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    std::int32_t scaleDirection = 0; // 1 after the last show call, 0 after the last hide call
    float animSpeed = 7.5f;          // animation progress per second of game time

    // --- Operations -----------------------------------------------------------------
    void ShowLetter(); // tappable, grows to scale 1
    void HideLetter(); // untappable, shrinks to scale 0
};

} // namespace sw
