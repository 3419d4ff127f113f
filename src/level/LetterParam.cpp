/*
 * Pops a pool tile in or out by scaling the whole element, unlike an answer slot, which scales
 * only its face child.
 */
#include "level/LetterParam.h"

#include "level/PopScale.h"
#include "platform/Engine.h"

namespace sw {

void LetterParam::ShowLetter() {
    scaleDirection = 1;
    if (ButtonPart* b = GetElement().Button()) b->interactable = true;
    StartRoutine(PopScale(GetEngine().GetClock(), GetElement(), {1, 1, 1}, scaleDirection, 1, animSpeed,
                          GetEngine().ReducedMotion()));
}

void LetterParam::HideLetter() {
    // Set before the new routine starts, so a grow still running finds the direction changed and
    // gives way.
    scaleDirection = 0;
    if (ButtonPart* b = GetElement().Button()) b->interactable = false;
    StartRoutine(PopScale(GetEngine().GetClock(), GetElement(), {0, 0, 0}, scaleDirection, 0, animSpeed,
                          GetEngine().ReducedMotion()));
}

} // namespace sw
