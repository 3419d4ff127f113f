#pragma once
// Desktop keys, as desktop players expect them: a typed letter places the first tile in the pool that
// carries it, Backspace takes back the last letter that is not hinted, Escape closes the open panel or
// leaves the level; while the sync panel is open, keys type its code. Each goes through the same tap handlers
// a finger would use. OnKey is the one key map of every shell: the window and the browser hand it what their
// backends read.

#include "platform/Input.h"

#include <string>

namespace sw {

class GameScene;

class KeyboardPlay {
  public:
    explicit KeyboardPlay(GameScene& scene) : scene_(scene) {}
    void OnKey(const KeyInput& key);
    // UTF-8 text typed (one or more characters).
    void OnText(const std::string& utf8);
    void OnBackspace();
    void OnEscape();

    // Upper case of one letter of the game's alphabets (Latin with accents, Cyrillic); others unchanged.
    static std::string UpperLetter(const std::string& utf8Letter);

  private:
    GameScene& scene_;
};

} // namespace sw
