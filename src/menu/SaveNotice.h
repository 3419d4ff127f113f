#pragma once
// Tells the player once, in their language, that progress cannot be saved: the
// data folder refused a commit (a full disk, a storage that fails its writes).
// The game plays on meanwhile; the store retries with the next change, at
// pause and at quit, and a quit that still fails ends with a non-zero status.

#include "platform/Component.h"
#include "platform/Routine.h"

namespace sw {

class Element;

class SaveNotice : public Component {
  public:
    // --- Scene values ---------------------------------------------------------
    Element* panel = nullptr; // shown for `seconds`, then hidden
    Element* label = nullptr; // its text, the language table's "saveFailed"
    float seconds = 4;        // how long the notice stays, seconds of game time

    void OnFirstFrame() override;
    bool Told() const { return told_; }

  private:
    Routine WatchAnim();
    bool told_ = false;
};

} // namespace sw
