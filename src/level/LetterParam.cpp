#include "level/LetterParam.h"

#include "platform/Engine.h"

namespace sw {

void LetterParam::ShowLetter() {
    scaleDirection = 1;
    if (ButtonPart* b = GetElement().Button()) b->interactable = true;
    StartRoutine(ScaleAnim({1, 1, 1}, 1));
}

void LetterParam::HideLetter() {
    scaleDirection = 0;
    if (ButtonPart* b = GetElement().Button()) b->interactable = false;
    StartRoutine(ScaleAnim({0, 0, 0}, 0));
}

Routine LetterParam::ScaleAnim(Vec3 endScale, std::int32_t direction) {
    Element& target = GetElement();
    const Vec3 startScale = target.localScale;
    float t = 0;
    while (t < 1 && scaleDirection == direction) {
        t = Clamp01(t + GetEngine().GetClock().frameTime * animSpeed);
        target.localScale = Lerp(startScale, endScale, t);
        co_await NextFrame();
    }
}

} // namespace sw
