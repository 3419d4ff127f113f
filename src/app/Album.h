#pragma once
// The album: every picture the player has solved, uncovered, pack by pack, each with its word in the
// current language; a tap shows one large. Opened from the menu (albumButton), closed by albumClose.
//
// The cells are made once with the scene (one per level of every pack) and filled when the album
// opens, so opening costs no allocation; pictures are decoded lazily, a few per frame, only for the
// cells the scroll view shows.

#include "app/Assets.h"
#include "app/SceneElements.h"
#include "app/SceneWiring.h"

#include <functional>
#include <string>
#include <vector>

namespace sw {

class Engine;
class Element;

class Album {
  public:
    static constexpr int kColumns = 3;
    static constexpr float kCell = 200;       // a picture cell's width, canvas units
    static constexpr float kCellHeight = 250; // picture and word
    static constexpr float kHeader = 64;      // a pack's name row
    static constexpr float kGap = 16;
    static constexpr int kDecodesPerFrame = 4; // pictures decoded in one frame at most

    Album(Engine& engine, const Assets& assets, const SceneElements& elements,
          const SceneComponents& components);

    // Builds the menu's album button and the panel over the menu (hidden).
    void Build(Element& menuPanel, Element& parent);
    // Fills the album from the stored progress and shows it.
    void Open();
    // Each frame while the album shows: decodes the pictures of the cells in view (a few a frame);
    // returns the pictures in view and the one shown large, which stay decoded.
    std::vector<const Sprite*> BeforeFrame();
    // Whether a picture's file is at hand to decode (the browser fetches a pack's pictures first and
    // says no until they are there); without one, every picture is.
    void SetPictureGate(std::function<bool(const SpriteRef&)> gate) { gate_ = std::move(gate); }

    // What the album lists: pack id and level index (from 0) of every cell shown, in order.
    struct Entry {
        int pack, level;
        std::string word;
    };
    bool Shown() const;
    // The word of the picture shown large, or "" when none is.
    std::string LargeWord() const;
    const std::vector<Entry>& Entries() const { return entries_; }

  private:
    struct Cell {
        Element* root = nullptr;
        Element* picture = nullptr;
        Element* word = nullptr;
        SpriteRef sprite;
    };
    void ShowLarge(const Cell& cell);
    static float Extent(); // the width of a row of cells

    Engine& engine_;
    const Assets& assets_;
    const SceneElements& e_;
    const SceneComponents& c_;
    Element* panel_ = nullptr;
    Element* view_ = nullptr;    // the scroll view
    Element* content_ = nullptr; // what it scrolls
    Element* large_ = nullptr;   // one picture large, over the list
    Element* largePicture_ = nullptr;
    Element* largeWord_ = nullptr;
    Element* title_ = nullptr;
    Element* empty_ = nullptr;
    std::vector<std::vector<Cell>> cells_;        // per pack in catalogue order, one per level
    std::vector<Element*> headers_;               // per pack
    std::vector<std::vector<std::string>> words_; // per pack: the word list's lines
    std::vector<Entry> entries_;
    std::function<bool(const SpriteRef&)> gate_;
};

} // namespace sw
