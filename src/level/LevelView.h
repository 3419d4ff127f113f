#pragma once
// The level screen: its elements, built once by Build (the game's scene and the level tests both
// use it), typed handles to them, and the screen's only layout.
//
// Children other code relies on, by position:
//   answerPanel  : slots 0 .. slots-1 (each with AnswerParam and a button; child 0 the mistake marker,
//                  child 1 the letter face with a text label), then the clear control as last child
//   letterPanel  : the letter tiles (each with LetterParam and a button; child 0 its text label)
//   helperPanel  : child 0 the one-letter hint button, child 1 the whole-word hint button
//   networkPanel : child 0 the crowd text, child 1 the histogram (CrowdChart); while the histogram
//                  shows, the text keeps the panel's left part
//
// Layout, from the stage, the word's length, the pool size and the large-tiles switch; LayOut sets
// every field it owns each time, so switching large tiles off needs no memory of what was before:
//   plain        slots of (W - 10 n) / (n + 1) up to 70 units in one row, where W is the row's width
//                and n the word's length; the pool's tiles in two rows of half the pool beside the
//                hint column, sized the same way for half the pool; the rows placed lower on taller
//                stages (see AnswerY, StatisticsY); the picture card as large as the room between the
//                top bar and the ink bar allows
//   large tiles  tiles, slots, hints and the clear control of 100 units (50 CSS pixels where 720
//                units span 360 pixels) in rows that fit the width: the answer row wraps, the hints
//                take the last cells of the pool's grid, the ink bar and the picture make room above
//   landscape    a tablet held sideways, whose portrait column would make the tiles smaller than a
//                finger: the screen spans the whole safe area instead of the column, the picture card
//                and the ink bar (the crowd panel in its place) fill the left half, and the answer
//                row, the pool and the hints, in large-tile rows, are centred in the right half

#include "platform/Backend.h"
#include "platform/Component.h"
#include "platform/Math.h"

#include <string>
#include <vector>

namespace sw {

class AnswerParam;
class CrowdChart;
class Element;
class LetterParam;

class LevelView : public Component {
  public:
    static constexpr int kSlots = 16;             // answer slots: the longest word the row takes
    static constexpr int kTiles = 16;             // letter tiles: the largest pool
    static constexpr float kGap = 10;             // canvas units between neighbouring slots or tiles
    static constexpr float kMaxTile = 70;         // largest plain slot or tile edge, canvas units
    static constexpr float kRowWidth = 680;       // the answer row and the letter grid, canvas units
    static constexpr float kLargeTile = 100;      // a tile with large tiles on, canvas units
    static constexpr float kLeastTilePoints = 44; // CSS pixels: the smallest tile a finger can tap
    static constexpr float kPhoneSide = 600;      // CSS pixels: a touch screen shorter than this is a phone

    // How the level screen sits on a screen. Column: the portrait stage (every upright screen, a
    // desktop window, and a screen held sideways whose column still keeps tiles of kLeastTilePoints).
    // Landscape: a tablet held sideways whose column would shrink them. TurnUpright: a phone held
    // sideways whose column would shrink them; the game asks for it upright.
    enum class Arrangement { Column, Landscape, TurnUpright };
    // For a screen whose canvas has `canvasScale` pixels per canvas unit.
    static Arrangement ArrangementFor(const ScreenInfo& screen, float canvasScale);
    Arrangement CurrentArrangement() const { return arrangement_; }

    // Builds the level screen ("levelPanel", hidden) as the last child of parent, with `slots` answer
    // slots, and returns its view (a component on the screen element).
    static LevelView& Build(Element& parent, int slots = kSlots);

    // --- Elements, in the order they are drawn ----------------------------------------------
    Element* screen = nullptr;     // "levelPanel"
    Element* menuButton = nullptr; // leaves the level for the menu
    Element* packImage = nullptr;  // the pack's picture in the top bar
    Element* cardText = nullptr;   // the pack's name
    Element* levelText = nullptr;  // level number "/" level count
    Element* pictureCard = nullptr;
    Element* picture = nullptr; // the level picture
    Element* cover = nullptr;   // the scratch-off cover over it
    Element* coinsPanel = nullptr;
    Element* inkBar = nullptr;
    Element* inkFill = nullptr;
    std::vector<Element*> indicators; // the ink bar's coin indicators
    Element* answerGlow = nullptr;    // behind the answer row at the level end
    Element* answerPanel = nullptr;   // the answer row
    std::vector<Element*> slots;      // its slots, then
    Element* clear = nullptr;         // the clear control
    Element* networkPanel = nullptr;  // crowd statistics at the level end
    Element* crowdText = nullptr;
    Element* crowdChart = nullptr; // the histogram beside the crowd text
    CrowdChart* chart = nullptr;
    Element* downPanel = nullptr;   // holds the pool and the hints; the banner lifts its bottom
    Element* letterPanel = nullptr; // the pool's grid
    std::vector<Element*> tiles;    // its letter tiles
    Element* helperPanel = nullptr; // the hint column
    Element* hint1 = nullptr;       // one-letter hint
    Element* hint2 = nullptr;       // whole-word hint
    Element* nextPanel = nullptr;   // offers the next level after the reward
    Element* nextButton = nullptr;

    // --- Typed handles (null for an index outside the screen) ---------------------------------
    Element* Slot(int i) const;
    Element* Tile(int i) const;
    AnswerParam* Answer(int i) const;
    LetterParam* Letter(int i) const;
    void SetTileLabel(int i, const std::string& text);
    int SlotCount() const { return static_cast<int>(slots.size()); }
    int TileCount() const { return static_cast<int>(tiles.size()); }
    // The hint buttons' prices, in coins.
    void SetHintPrices(int oneLetter, int wholeWord);
    bool WordHintTappable() const;
    void SetWordHintTappable(bool on);

    // --- Layout -----------------------------------------------------------------------------------
    // The level being played: its word's length and its pool's size (0, 0 for none).
    void SetLevelShape(int letters, int pool);
    // The open pack's longest word, in letters (0: none): with large tiles the rows keep room for it,
    // so the picture stays one size through the pack.
    void SetPackLongest(int letters) { packLongest_ = letters; }
    void SetLargeTiles(bool on) { largeTiles_ = on; }
    bool LargeTiles() const { return largeTiles_; }
    // Lays the screen out for the stage as it is now and the shape and switch above.
    void LayOut();

    float AnswerSize() const { return answerSize_; } // plain slot edge, canvas units
    float LetterSize() const { return letterSize_; } // plain tile edge, canvas units
    // Edge of one of `count` cells sharing `width` with one more cell (the clear control beside the
    // slots, the hint column beside the tiles), kGap between neighbours, at most kMaxTile.
    static float CellSize(float width, int count);
    // The anchored y of the ink bar (and the crowd panel in its place) and of the answer row (and its
    // glow) on a screen h canvas units tall: 165 - h / 4 and 70 - h / 4, the midpoints between a
    // fixed distance below the screen's centre and a fixed distance above its bottom, so taller
    // screens (those that follow the width) move them further down.
    static float StatisticsY(float h) { return -((h * 0.5f - 430 - 100) * 0.5f + 100); }
    static float AnswerY(float h) { return -((h * 0.5f - 170 - 310) * 0.5f + 170); }

  private:
    void BuildTopBar();
    void BuildPicture();
    void BuildInkBar();
    void BuildAnswerRow(int slotCount);
    void BuildPool();
    void LayOutPlain();
    void LayOutPictureCard();
    void LayOutLarge();
    void FitScreen();
    void LayOutLandscape();
    void SetPicture(float side, Vec2 at);
    // Large tiles in `cols` columns: the pool's grid sized (returned; the caller places it), the hints
    // moved onto its last cells once it is placed, the answer row sized (its extent returned).
    Vec2 SizeLargePool(int cols);
    void PlaceLargeHints(int cols);
    Vec2 SizeLargeAnswer(int cols);

    int letters_ = 0, pool_ = 0;
    int packLongest_ = 0;
    bool largeTiles_ = false;
    Arrangement arrangement_ = Arrangement::Column;
    float answerSize_ = 0, letterSize_ = 0;
};

} // namespace sw
