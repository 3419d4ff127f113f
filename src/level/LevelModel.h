#pragma once
// The answer row and the letter pool of one level, as plain values: which tile sits in which slot,
// which tiles are still in the pool, how many slots the hints have fixed. Every rule of placing,
// removing and hinting letters lives here; LevelScript shows the changes each operation reports on
// the slots and tiles, and keeps the timing (the word check, the sounds, the coins).
//
// Slots are numbered 0 .. Length()-1 and tiles 0 .. PoolSize()-1. A tile is either in the pool or in
// exactly one slot, except the tiles the whole-word hint takes out of play, which are in neither.

#include <string>
#include <vector>

namespace sw {

class DealSource;

class LevelModel {
  public:
    // One change for the screen, in the order the operation made it.
    enum class Change {
        SlotFilled,  // slot `index` now shows its tile's label (it pops up)
        SlotRetext,  // slot `index`, already shown, now holds another tile
        SlotEmptied, // slot `index` lost its tile (it shrinks away)
        TileBack,    // tile `index` is back in the pool
        TileOut,     // tile `index` left the pool
    };
    struct Step {
        Change change;
        int index;
        bool operator==(const Step&) const = default;
    };
    struct Changes {
        std::vector<Step> steps;
        bool emptied = false; // a removal emptied a slot: a check pausing on the full row must not judge it
        int fixedSlot = -1;   // the one-letter hint fixed this slot
    };

    LevelModel() = default; // no level: no slots, no tiles
    // A fresh level: every tile in the pool, every slot empty, nothing hinted.
    LevelModel(std::vector<std::string> wordLetters, std::vector<std::string> labels);

    // Labels for a pool of `pool` tiles: the word's letters on tiles drawn at random, every other tile
    // a letter drawn from the alphabet (which must not be empty when the word is shorter than the pool).
    static std::vector<std::string> Deal(const std::vector<std::string>& wordLetters,
                                         const std::vector<std::string>& alphabet, int pool,
                                         DealSource& random);

    // Tile into the first empty slot; nothing when the tile is not in the pool or no slot is empty.
    Changes Place(int tile);
    // The slot's tile back to the pool; nothing for an empty, hinted or unknown slot.
    Changes Remove(int slot);
    // Every filled slot after the hinted ones back to the pool.
    Changes RemoveAll();
    // The next unhinted slot gets the word's letter there, for good: from a pool tile of that letter
    // (the slot's wrong tile goes back), else moved over from a later slot. fixedSlot is -1 when
    // every slot is fixed already or no tile carries the letter.
    Changes HintOneLetter();
    // Every tile, in the slots or the pool, that is not needed to spell the word leaves play: each of
    // the word's letters keeps as many tiles as it occurs, slots first, in slot then pool order.
    Changes KeepWordLetters();

    bool Full() const; // every slot filled
    // The labels in the slots, in order (an empty slot adds nothing).
    std::string Answer() const;
    // Slots whose label differs from the word's letter there (an empty slot counts as one).
    std::vector<int> Mistakes() const;
    // The filled slots after the hinted ones.
    std::vector<int> FilledUnhinted() const;

    int Length() const { return static_cast<int>(letters_.size()); }
    int PoolSize() const { return static_cast<int>(labels_.size()); }
    int HintLetters() const { return hintLetters_; }
    const std::vector<std::string>& Letters() const { return letters_; } // the word, one letter per slot
    const std::vector<std::string>& Labels() const { return labels_; }   // one per tile
    const std::vector<int>& AnswerIDs() const { return answer_; }        // tile per slot, -1 empty
    const std::vector<int>& ActiveLetters() const { return inPool_; }    // 1 while the tile is in the pool
    // The label shown in a filled slot; "" for an empty one.
    const std::string& SlotLabel(int slot) const;

  private:
    bool InPool(int tile) const;
    void ToPool(int tile, Changes& c);
    void OutOfPool(int tile, Changes& c);

    std::vector<std::string> letters_;
    std::vector<std::string> labels_;
    std::vector<int> answer_;
    std::vector<int> inPool_;
    int hintLetters_ = 0;
};

} // namespace sw
