#pragma once
// The scratch-off cover over the level's picture.
//
// The player rubs the cover's alpha away under a soft brush. Every dab spends
// ink, the alpha it removes; a level's ink is a quarter of the cover's pixel
// count. The ink bar and the coin indicators show what is left. At the end of
// each stroke the ink goes to the pack's ink key and the cover, as PNG, to the
// pack's sheet entry, and the save file is written, so a level in progress
// comes back after a restart as it was after its last finished stroke.
//
// Encoding the cover takes most of a frame, so by default the stroke end
// hands a copy of the pixels to the save owner, whose commit at the end of the
// stroke's frame encodes it on the store's writer thread together with the
// ink key: the stroke is durable without a later frame. The next StartLevel
// waits for the PNG.
//
// Sits on the cover element (the level controller's `sheet`), which takes the
// finger's drags. The level controller calls StartLevel, NextLevel and EndLevel;
// the cover knows no level controller: it is given the pack and returns the ink.

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Sound.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sw {

class Animator;
class Element;
class SaveGame;
class SoundPlayer;
class Texture;

class ClearImage : public Component, public DragHandler {
  public:
    // --- Scene values ---------------------------------------------------------
    SaveGame* saveGame = nullptr;             // owner of the save record
    std::shared_ptr<Texture> originalTexture; // the pristine cover
    std::shared_ptr<Texture> texture;         // the working cover the element shows; same size, square
    std::shared_ptr<Texture> eraser;          // brush mask: per-pixel alpha is the erase strength, 0..1
    int textureSize = 512;                    // side of the cover, pixels
    float eraserSpace = 0.01f;         // distance between two dabs of a stroke, cover coordinates (> 0)
    Element* fillCoinsLine = nullptr;  // the ink bar: an image whose fill amount shows the ink fraction
    std::vector<Animator*> coinsImage; // coin indicators, triggers "show", "hide", "hideFast"
    std::vector<ClipRef> eraserSound;  // scratching sounds, one picked at random
    float soundInterval = 0.1f;        // least time between two scratching sounds, seconds of game time
    bool encodeInBackground = true;    // false: the stroke end encodes on the main thread

    // --- Operations for the level controller -------------------------------------
    // Pack `pack` opens: restores its cover and ink, or the pristine ones. Its strokes store
    // under that pack until the next StartLevel.
    void StartLevel(int pack);
    // The pack's next level: pristine cover and full ink.
    void NextLevel();
    // The word is solved: stops scratching, resets the sheet entry and saves. Returns the ink
    // fraction left, 0..1.
    float EndLevel();
    // Waits for the covers still being encoded, stores them in their sheet
    // entries and waits for the save file.
    void FinishPendingCovers();
    // The screen turned or was resized (the cover may have a new size): the touch mapping follows.
    // The cover's pixels, the ink and a stroke in progress are kept.
    void ScreenChanged();

    // --- Engine hooks --------------------------------------------------------------
    void OnCreate() override;
    void OnBeginDrag(Vec2 screen) override;
    void OnDrag(Vec2 screen) override;
    void OnEndDrag(Vec2 screen) override;

    // --- Read-only state (tests and the automation snapshot) -----------------------
    float InkFraction() const; // eraserCurLife / eraserMaxLife, 0..1
    float EraserCurLife() const { return eraserCurLife; }
    float EraserMaxLife() const { return eraserMaxLife; }
    bool CanClear() const { return canClear; }
    int CurPack() const { return curPack; }
    float ImgSize() const { return imgSize; }
    int EraserSize() const { return eraserSize; }
    Vec2 EraserPos() const { return eraserPos; }
    Vec2i PixelTouchPos() const { return pixelTouchPos; }
    // True while a stroke end's cover is still being encoded.
    bool EncodingCovers() const;
    // The screen point's cover coordinate, (0, 0) bottom-left to (1, 1) top-right.
    Vec2 PosOnImage(Vec2 screen) const;

  private:
    void FillEraser(Vec2 p);
    void MoveEraser();
    void UpdateCoins(bool fastHide);
    void ResetCover();
    void ComputeImgSize();

    Rect rect;                      // the cover element's own rect at level start, canvas units
    double soundCurTime = 0;        // time gathered towards the next scratching sound, seconds
    double soundOldTime = 0;        // game clock at the previous dab, seconds
    bool canClear = true;           // drag events are handled
    float eraserMaxLife = 0;        // full ink: a quarter of the cover's pixel count, units of erased alpha
    float eraserCurLife = 0;        // ink left, 0..eraserMaxLife
    std::vector<float> eraserAlpha; // brush alpha, bottom row first, x fastest
    std::vector<uint8_t> texturePixels; // the pristine cover as RGBA8, bottom row first
    int eraserSize = 0;                 // brush side, pixels
    Vec2 curTouchPos;                   // the finger's latest position, cover coordinates
    Vec2 oldTouchPos;                   // the stroke point the next dab is measured from
    Vec2 eraserPos;                     // the latest interpolated dab; kept across strokes
    Vec2i pixelTouchPos;                // centre pixel of the latest dab
    Vec2i eraserTouchPos;               // bottom-left pixel of the latest dab
    SoundPlayer* audioSource = nullptr; // the cover's sound player
    int curPack = 0;                    // pack whose level is on the cover, taken at level start
    float imgSize = 0;                  // world distance from the cover's centre to its edge
};

} // namespace sw
