#pragma once
// The scene on every screen shape: the layouts run again after the screen changes, the layers that
// fill the whole screen past the portrait stage, the screen that asks for a phone held sideways to be
// turned upright, and the layout answer for checks.

#include "app/SceneElements.h"
#include "app/SceneWiring.h"
#include "platform/Engine.h"
#include "platform/LayoutReport.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sw {

class SceneLayout {
  public:
    SceneLayout(Engine& engine, const SceneElements& elements, const SceneComponents& components)
        : engine_(engine), e_(elements), c_(components) {}

    // The screen turned or was resized: every layout again, in the order they build on each other.
    void ScreenChanged();
    // Stretches the layers that fill the whole screen (background, fade, dialog shades, the turn
    // screen) past the stage's edges, and shows or hides the turn screen (holding the game under it).
    void ReachScreenEdges();
    // A touch screen held sideways: the turn screen is up and the game held.
    bool TurnedAside() const { return turnedAside_; }

    // Every visible element, for layout checks (the protocol's layout op).
    nlohmann::json Layout(const TextFitFn& fits);
    // Whether the element's name is one of the stable names of the automation protocol.
    static bool IsStableName(const std::string& name);

  private:
    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
    bool turnedAside_ = false;
};

} // namespace sw
