/*
 * Shows and hides the letter of one answer slot. Both calls set the direction and the button
 * first, then share one helper that starts the scale routine on the face. Label, colour and marker
 * can also change without a pop, and a slot lacking the child concerned is skipped.
 */
#include "level/AnswerParam.h"

#include "level/PopScale.h"
#include "platform/Engine.h"

namespace sw {

void AnswerParam::ShowAnswer() {
    scaleDirection = 1;
    if (ButtonPart* b = GetElement().Button()) b->interactable = true;
    StartPop({1, 1, 1}, 1);
}

void AnswerParam::HideAnswer() {
    scaleDirection = 0;
    if (ButtonPart* b = GetElement().Button()) b->interactable = false;
    if (GetElement().ChildCount() > kMistakeChild) GetElement().Child(kMistakeChild).SetActive(false);
    StartPop({0, 0, 0}, 0);
}

namespace {
constexpr Color kHintGreen{0, 1, 0, 1};
} // namespace

// Callers set scaleDirection first: the routine is given it beside its own direction, and a
// mismatch is what ends an older, opposite pop.
void AnswerParam::StartPop(Vec3 endScale, std::int32_t direction) {
    // A slot built without its letter face has nothing to animate.
    if (GetElement().ChildCount() <= kFaceChild) return;
    StartRoutine(PopScale(GetEngine().GetClock(), GetElement().Child(kFaceChild), endScale, scaleDirection,
                          direction, animSpeed, GetEngine().ReducedMotion()));
}

// Changes the text only; LevelScript calls this before ShowAnswer, so the face grows with the new
// letter already on it.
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

} // namespace sw
