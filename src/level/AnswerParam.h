#pragma once
// One answer slot: its letter face and mistake marker, and its pop animation. The slot keeps its own
// scale; its letter face (second child) grows to full size when a letter is placed and shrinks to
// nothing when it is taken away, linearly over 1 / animSpeed seconds from whatever scale it has.
// Hiding also switches the mistake marker (first child) off at once; showing leaves the marker as it
// is. The last call decides the direction: a routine running the other way ends at its next step
// without touching the scale. The slot's button follows the direction at once.
//
// Frame by frame (dt = frame time, animSpeed 7.5):
//   call frame : direction and button set (marker off on hide); t = dt * 7.5;
//                face scale = lerp(start, end, t)
//   each next  : t += dt * 7.5 (clamped to 1); face scale = lerp(start, end, t)
//   after t = 1: the routine ends at its next step, the scale exactly at the end value

#include "platform/Component.h"
#include "platform/Math.h"

#include <cstdint>
#include <string>

namespace sw {

class AnswerParam : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    std::int32_t scaleDirection = 0; // 1 after the last show call, 0 after the last hide call
    float animSpeed = 7.5f;          // animation progress per second of game time

    static constexpr int kMistakeChild = 0; // the mistake marker
    static constexpr int kFaceChild = 1;    // the letter face, with its text label

    // --- Operations -----------------------------------------------------------------
    void ShowAnswer(); // tappable, letter face grows to scale 1
    void HideAnswer(); // untappable, mistake marker off, letter face shrinks to scale 0

    // The face and the marker, which the level controller sets through these.
    void SetLetter(const std::string& text); // the face's label
    void SetHinted(bool hinted);             // a green label for a letter a hint fixed, else white
    void SetMistake(bool shown);             // the mistake marker
    void Reset();                            // a fresh level: marker off, face shrunk to nothing, white

  private:
    void StartPop(Vec3 endScale, std::int32_t direction);
};

} // namespace sw
