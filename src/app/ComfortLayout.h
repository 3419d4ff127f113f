#pragma once
// What the comfort switches change on the scene, applied before every layout:
//   large tiles     the letter tiles, answer slots, hint buttons and clear control become 100 canvas
//                   units (50 CSS pixels on a 360-pixel phone), in rows that fit the width: the answer
//                   row wraps, the hints take the last cells of the pool's grid, the ink bar and the
//                   picture make room above them. Whatever the level controller set is put back when
//                   the switch goes off.
//   high contrast   a mistake is marked by a sign on the letter as well as by the red ring
//   reduced motion  the engine's flag, which the pops, the pulse and the coin flights follow
// and the three switches of the settings panel: a tap toggles one, its label says its state.

#include "app/Comfort.h"
#include "app/SceneElements.h"
#include "app/SceneWiring.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace sw {

class Engine;
class Element;

class ComfortLayout {
  public:
    static constexpr float kLargeTile = 100; // canvas units: 50 CSS px where 720 units span 360 px
    static constexpr float kGap = 10;        // between neighbouring tiles, canvas units

    ComfortLayout(Engine& engine, const SceneElements& elements, const SceneComponents& components,
                  Comfort& comfort);
    ~ComfortLayout();

    // Before every layout (and after a screen change): the scene as the switches want it.
    void Apply();

    struct Kept; // a field the large-tile layout overrides, with the value the game gave it

  private:
    template <class T> void Set(T& field, const T& value);
    void RestoreAll();
    void LayOutLargeTiles();
    void SyncMistakeSigns();
    void SyncSwitches();

    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
    Comfort& comfort_;
    std::unordered_map<void*, std::unique_ptr<Kept>> kept_; // field -> the value the game gave it
    std::vector<Element*> mistakeSigns_;                    // one per slot, on its letter face
};

} // namespace sw
