/*
 * Runs a small state machine that animates an element. OnCreate applies the initial state and
 * starts Run, which calls Step once a frame; Step takes a transition if its trigger is set and
 * then applies the current state's function with progress from 0 to 1.
 */
#include "platform/Animator.h"

#include "platform/Engine.h"

namespace sw {

Animator::Animator(std::vector<State> states, std::vector<Transition> transitions, std::string initial)
    : states_(std::move(states)), transitions_(std::move(transitions)), current_(std::move(initial)) {}

void Animator::OnCreate() {
    if (const State* s = Find(current_); s && s->apply) s->apply(GetElement(), 1);
    StartRoutine(Run());
}

const Animator::State* Animator::Find(const std::string& name) const {
    for (const auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Step(float dt) {
    // The first match in list order wins, and at most one is taken per step. An empty from matches
    // any state.
    for (const auto& tr : transitions_) {
        if ((!tr.from.empty() && tr.from != current_) || !triggers_.count(tr.trigger)) continue;
        triggers_.erase(tr.trigger);
        current_ = tr.to;
        t_ = 0;
        break;
    }
    const State* s = Find(current_);
    if (!s || !s->apply) return;
    // An instant state is applied at its end value, which also avoids dividing by zero.
    if (s->duration <= 0) {
        s->apply(GetElement(), 1);
        return;
    }
    // A finished state is no longer applied, its last call having passed exactly 1.
    if (t_ >= s->duration) return;
    t_ = std::min(s->duration, t_ + dt);
    s->apply(GetElement(), t_ / s->duration);
}

Routine Animator::Run() {
    for (;;) {
        co_await NextFrame();
        Step(GetEngine().GetClock().frameTime);
    }
}

Animator& AddCoinIndicatorAnimator(Element& e, bool startShown) {
    auto scaleTo = [](float from, float to) {
        return [from, to](Element& el, float t) {
            float s = Lerp(from, to, t);
            el.localScale = {s, s, 1};
        };
    };
    // A little overshoot makes the pop feel springy.
    auto pop = [](Element& el, float t) {
        // Progress 0.35 gives scale 0.6, 0.7 the peak of 1.2, 0.85 gives 1.1, and 1 settles at 1.
        float s = t < 0.7f ? Lerp(0, 1.2f, t / 0.7f) : Lerp(1.2f, 1, (t - 0.7f) / 0.3f);
        el.localScale = {s, s, 1};
    };
    std::vector<Animator::State> states{
        {"shown", 0.2f, pop},
        {"hidden", 0.2f, scaleTo(1, 0)},
        {"hiddenFast", 0, scaleTo(0, 0)},
    };
    std::vector<Animator::Transition> transitions{
        {"hidden", "show", "shown"},          {"hiddenFast", "show", "shown"},
        {"shown", "hide", "hidden"},          {"shown", "hideFast", "hiddenFast"},
        {"hidden", "hideFast", "hiddenFast"},
    };
    // Starting in hiddenFast sets scale 0 at once, with no shrinking to be seen.
    return e.AddComponent<Animator>(std::move(states), std::move(transitions),
                                    startShown ? "shown" : "hiddenFast");
}

} // namespace sw
