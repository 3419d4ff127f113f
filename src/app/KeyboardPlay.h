#pragma once
// Desktop keys, as desktop players expect them: a typed letter places the first tile in the pool that
// carries it (or, when no tile carries the plain letter, the first that carries it with an accent:
// `e` places Ê), Backspace takes back the last letter that is not hinted, Escape closes the open
// panel or ad, leaves the level (at its end too) and on the menu asks whether to quit; while the sync panel
// is open, keys type its code. Each goes through the same tap handlers a finger would use. OnKey is the one
// key map of every shell: the window and the browser hand it what their backends read.

#include "platform/Input.h"

#include <string>

namespace sw {

class GameScene;

class KeyboardPlay {
  public:
    // canQuit: Escape on the menu asks whether to close the game (a window can, a page cannot).
    explicit KeyboardPlay(GameScene& scene, bool canQuit = true) : scene_(scene), canQuit_(canQuit) {}
    void OnKey(const KeyInput& key);
    // UTF-8 text typed (one or more characters).
    void OnText(const std::string& utf8);
    void OnBackspace();
    void OnEscape();

    // Upper case of one letter of the game's alphabets (Latin with accents, Cyrillic); others unchanged.
    static std::string UpperLetter(const std::string& utf8Letter);
    // The letter without its accent (Ê gives E, Ё gives Е), upper case; a plain letter unchanged.
    static std::string BaseLetter(const std::string& utf8Letter);

  private:
    GameScene& scene_;
    bool canQuit_;
};

} // namespace sw
