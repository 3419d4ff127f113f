#include "level/AnswerParam.h"

#include "platform/Engine.h"

namespace sw {

void AnswerParam::ShowAnswer() {
    scaleDirection = 1;
    if (ButtonPart* b = GetElement().Button()) b->interactable = true;
    StartRoutine(ScaleAnim({1, 1, 1}, 1));
}

void AnswerParam::HideAnswer() {
    scaleDirection = 0;
    if (ButtonPart* b = GetElement().Button()) b->interactable = false;
    if (GetElement().ChildCount() > kMistakeChild) GetElement().Child(kMistakeChild).SetActive(false);
    StartRoutine(ScaleAnim({0, 0, 0}, 0));
}

namespace {
constexpr Color kHintGreen{0, 1, 0, 1};
} // namespace

void AnswerParam::SetLetter(const std::string& text) {
    if (GetElement().ChildCount() <= kFaceChild) return;
    if (TextPart* t = GetElement().Child(kFaceChild).Text()) t->text = text;
}

void AnswerParam::SetHinted(bool hinted) {
    if (GetElement().ChildCount() <= kFaceChild) return;
    if (TextPart* t = GetElement().Child(kFaceChild).Text()) t->color = hinted ? kHintGreen : kWhite;
}

void AnswerParam::SetMistake(bool shown) {
    if (GetElement().ChildCount() > kMistakeChild) GetElement().Child(kMistakeChild).SetActive(shown);
}

void AnswerParam::Reset() {
    SetMistake(false);
    if (GetElement().ChildCount() > kFaceChild) GetElement().Child(kFaceChild).localScale = {0, 0, 0};
    SetHinted(false);
}

Routine AnswerParam::ScaleAnim(Vec3 endScale, std::int32_t direction) {
    // A slot built without its letter face has nothing to animate.
    if (GetElement().ChildCount() <= kFaceChild) co_return;
    Element& face = GetElement().Child(kFaceChild);
    const Vec3 startScale = face.localScale;
    float t = 0;
    while (t < 1 && scaleDirection == direction) {
        t = Clamp01(t + GetEngine().GetClock().frameTime * animSpeed);
        face.localScale = Lerp(startScale, endScale, t);
        co_await NextFrame();
    }
}

} // namespace sw
