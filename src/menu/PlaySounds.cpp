#include "menu/PlaySounds.h"

#include "platform/Engine.h"

namespace sw {

void PlaySounds::OnFirstFrame() {
    Source();
}

SoundPlayer& PlaySounds::Source() {
    // Made on demand as well, so a call that comes before the first frame still plays.
    if (!audioSource) audioSource = &GetEngine().Sound().CreatePlayer();
    return *audioSource;
}

void PlaySounds::PlayButtonSound() {
    Source().PlayOneShot(buttonSound, 1);
}

} // namespace sw
