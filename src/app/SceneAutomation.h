#pragma once
// What the automation and the keyboard reach the scene through: the snapshot of what the screens
// show and the stores hold, taps on named elements, and the cover's coordinates on screen.

#include "app/SceneElements.h"
#include "app/SceneWiring.h"
#include "platform/Engine.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sw {

class SceneAutomation {
  public:
    SceneAutomation(Engine& engine, const SceneElements& elements, const SceneComponents& components)
        : engine_(engine), e_(elements), c_(components) {}

    nlohmann::json Snapshot();
    // Screen pixel of a cover coordinate (0..1 from the bottom-left), through the camera.
    Vec2 CoverToScreen(Vec2 cover) const;
    // Queues a tap at the named element's centre; the next frame delivers it through the input path.
    void Tap(const std::string& name);
    // Whether a dialog covers the screens; with close, its close control is tapped where it has one.
    bool CloseTopPanel(bool close);

  private:
    std::vector<std::string> VisiblePanels() const;
    // The parts of the snapshot that read components: menu, packs, level, analytics.
    void SnapshotComponents(nlohmann::json& s);

    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
};

} // namespace sw
