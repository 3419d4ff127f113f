#pragma once
// The house ads sell what the game has: its premium packs (a pack's own tile art and name) and its
// album, never the game the player is already in. Each creative opens what it shows: once the ad is
// out of the way, the level (if one is open) is left and the pack or the album opens from the menu,
// as the player's own tap would. The creatives follow the language and the progress.

#include "app/SceneElements.h"
#include "app/SceneWiring.h"

#include <string>

namespace sw {

class AdKit;
class Engine;
class GameScene;

class HouseAds {
  public:
    HouseAds(Engine& engine, GameScene& scene, const SceneElements& elements,
             const SceneComponents& components, AdKit& kit);
    // Before each frame: new creatives when the language, the open pack or the progress changed;
    // a pending "open" carried one step further.
    void BeforeFrame();

  private:
    void Rebuild(int g, int openPack);

    Engine& engine_;
    GameScene& scene_;
    const SceneElements& e_;
    const SceneComponents& c_;
    AdKit& kit_;
    std::string built_;   // what the creatives were made for (language, open pack, progress)
    std::string pending_; // the element to tap once on the menu ("pack:103", "albumButton"); "" none
};

} // namespace sw
