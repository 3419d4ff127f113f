#pragma once
// An animation-state machine on an element, driven by named triggers that can be set and cleared.
// A set trigger stays set until a transition from the current state consumes it. Transitions are
// checked once per frame; the new state's animation then runs from its start.

#include "platform/Component.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sw {

class Animator : public Component {
  public:
    // apply(element, t) with t in 0..1 over the state's duration (seconds of game time; 0 = at once).
    struct State {
        std::string name;
        float duration = 0;
        std::function<void(Element&, float)> apply;
    };
    struct Transition {
        std::string from; // empty: any state
        std::string trigger;
        std::string to;
    };

    Animator(std::vector<State> states, std::vector<Transition> transitions, std::string initial);

    void SetTrigger(const std::string& name) { triggers_.insert(name); }
    void ResetTrigger(const std::string& name) { triggers_.erase(name); }
    bool IsSet(const std::string& name) const { return triggers_.count(name) != 0; }
    const std::string& CurrentState() const { return current_; }

    void OnCreate() override;
    // Checks transitions and advances the animation by dt; the engine's routine calls it each frame.
    void Step(float dt);

  private:
    Routine Run();
    const State* Find(const std::string& name) const;

    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::set<std::string> triggers_;
    std::string current_;
    float t_ = 1; // progress of the current state's animation, seconds
};

// The coin indicator look: "show" pops it in, "hide" shrinks it away, "hideFast" removes it at once.
Animator& AddCoinIndicatorAnimator(Element& e, bool startShown);

} // namespace sw
