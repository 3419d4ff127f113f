#pragma once
// Builds every element of both screens and their panels; nothing is wired or running yet.

#include "app/Assets.h"
#include "app/SceneElements.h"
#include "platform/Engine.h"

namespace sw {

class SceneBuilder {
  public:
    SceneBuilder(Engine& engine, const Assets& assets) : engine_(engine), assets_(assets) {}

    // The elements under the engine's root, in drawing order.
    SceneElements Build();

  private:
    void BuildBackground();
    void BuildLevelScreen(Element& parent);
    void BuildMenuScreen(Element& parent);
    void BuildPanels(Element& parent);

    Engine& engine_;
    const Assets& assets_;
    SceneElements e_;
};

} // namespace sw
