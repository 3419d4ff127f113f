#pragma once
// What the comfort switches change on the scene, applied before every layout:
//   large tiles     the level screen's layout for larger tiles (level/LevelView), set before each layout
//   high contrast   a mistake is marked by a sign on the letter as well as by the red ring
//   reduced motion  the engine's flag, which the pops, the pulse and the coin flights follow
// and the three switches of the settings panel: a tap toggles one, its label says its state.

#include "app/Comfort.h"
#include "app/SceneElements.h"
#include "app/SceneWiring.h"

#include <vector>

namespace sw {

class Engine;
class Element;

class ComfortLayout {
  public:
    ComfortLayout(Engine& engine, const SceneElements& elements, const SceneComponents& components,
                  Comfort& comfort);

    // Before every layout (and after a screen change): the scene as the switches want it.
    void Apply();

  private:
    void SyncMistakeSigns();
    void SyncSwitches();

    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
    Comfort& comfort_;
    std::vector<Element*> mistakeSigns_; // one per slot, on its letter face
};

} // namespace sw
