#pragma once
// The two hints the player buys with coins, beside the level controller that carries them out: the
// one-letter hint (hint1Coins) fixes the next answer slot with its right letter; the whole-word hint
// (hint2Coins, once per level) takes away every letter that is not part of the word. Bought hints
// are stored in the pack's sheet entry and replayed when the level opens again, also after a
// restart; hints bought in another language are dropped.

#include "platform/Component.h"

namespace sw {

class Element;
class LevelScript;
class LevelView;
class SaveGame;

class LevelHints : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    SaveGame* saveGame = nullptr;     // holder of the save record
    Element* buyCoinsPanel = nullptr; // the coins panel, opened when a hint costs more than the player has

    static constexpr int hint1Coins = 30; // price of the one-letter hint, coins
    static constexpr int hint2Coins = 60; // price of the whole-word hint, coins

    // Binds the level screen's hint buttons and shows their prices.
    void Attach(LevelView& view);

    // Refused during a word check, and when there is nothing to fix (no coins are then taken).
    void HintOneLetter();
    void HintAllLetter();
    // Repeats the hints stored for the pack's current level on the freshly prepared level (in
    // memory only: a hint of another language is dropped here and stored so with the next save).
    void ReplayHints();

  private:
    LevelScript& Level() const;
    bool PayForHint(int price); // false (coins panel shown) when the player has too little
    void StoreHint(bool wordHint);
};

} // namespace sw
