#pragma once
// The click of the menu's and the level screen's buttons, played through this object's own sound player.

#include "platform/Component.h"
#include "platform/Sound.h"

namespace sw {

class PlaySounds : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    ClipRef buttonSound; // the click, played at full volume

    // --- Operations -----------------------------------------------------------------
    void OnFirstFrame() override; // takes this object's sound player
    // Plays the click once; the scene's buttons and the return from a level to the menu call it.
    void PlayButtonSound();

  private:
    SoundPlayer& Source();

    SoundPlayer* audioSource = nullptr; // this object's sound player; made on first use at the latest
};

} // namespace sw
