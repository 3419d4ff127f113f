#pragma once
// One pack tile of the menu: the pack's picture and name, and below them either its lock (solved
// levels over all packs against the count the pack needs) or its progress (bar and percentage).
// A tap on an open tile hands the pack on through onOpen (the scene gives it to the level
// controller); on a locked one it opens the unlock dialog. Ordinary packs (ids from 1) open by the count of
// solved levels; premium ones (from 101) are always open.
//
// Children, bound by position when the tile is created:
//   0  image: the pack's picture                      -> packImage
//   1  progress panel                                 -> completePanel
//        child 0: the bar (only its width changes)    -> completeFill
//        child 1: the percentage label                -> completeText
//   2  lock panel                                     -> lockPanel
//        child 1: the count label                     -> lockText
//   3  name label                                     -> packName

#include "platform/Component.h"
#include "platform/Parts.h"
#include "state/PrefKeys.h"

#include <functional>
#include <string>
#include <vector>

namespace sw {

class Element;
class MainScript;

// What an open tile hands on when it is tapped on a level still to play.
struct OpenedPack {
    int pack = 0;                   // pack_id
    std::vector<std::string> words; // the word list cut at every line feed, one line per level
    std::vector<SpriteRef> images;  // one picture per level
    std::string name;               // the tile's name label, for the level screen's card
    SpriteRef picture;              // the tile's picture, for the level screen's card
};

class PackParam : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    int pack_id = 0;                   // the pack identifier: ordinary from 1, premium from 101
    bool isPremium = false;            // premium tiles are always open
    int minCompleteLevels = 0;         // solved levels over all packs that open an ordinary pack
    std::string packWords;             // the word list, one line per level
    std::vector<SpriteRef> packImages; // one picture per level; its length is the level count
    MainScript* mainScript = nullptr;  // the menu controller; looked up in the scene when null
    // Told when the tile opens its pack; the scene hands it to the level controller.
    std::function<void(const OpenedPack&)> onOpen;

    static constexpr int lineMaxSize = 166; // width of the full progress bar, canvas units

    // --- Operations -----------------------------------------------------------------
    void OnCreate() override; // binds the children, finds the menu controller, binds the tap

    // Shows the lock or the progress for this many solved levels over all packs.
    void UpdatePack(int completeLevels);
    // Opens the pack at its first unsolved level, or the unlock dialog for a locked tile.
    void OpenPack();
    // Writes the tile's name in the given language.
    void ChangeLanguage(int language);

    // --- Read-only state ------------------------------------------------------------
    bool IsUnlock() const { return isUnlock; }
    std::string Name() const;        // the name label's text
    std::string LockText() const;    // the count label's text
    std::string PercentText() const; // the percentage label's text
    float FillWidth() const;         // the bar's width, canvas units

  private:
    std::string PackKey() const { return PrefKeys::Pack(pack_id); }

    bool isUnlock = false;            // open; false until the first UpdatePack
    Element* packName = nullptr;      // the name label
    Element* completePanel = nullptr; // the progress panel
    Element* lockPanel = nullptr;     // the lock panel
    Element* completeText = nullptr;  // the percentage label
    Element* lockText = nullptr;      // the count label
    Element* completeFill = nullptr;  // the progress bar
    Element* packImage = nullptr;     // the picture
};

} // namespace sw
