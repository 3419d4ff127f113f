#pragma once
// Level pictures are decoded when a level first shows one, and the next level's with it, so a pack
// opens without decoding all its pictures and the next level shows without a wait; every other
// level picture's texture is dropped, so memory does not grow with the levels played.

#include "app/Assets.h"

#include <vector>

namespace sw {

class Element;
class LevelScript;
class Log;

class PictureStreaming {
  public:
    PictureStreaming(const Assets& assets, Log& log, const Element& picture, const LevelScript& level)
        : assets_(assets), log_(log), picture_(picture), level_(level) {}

    // Before each frame: decodes the shown picture and the pack's next one where still pending; the
    // decoded pictures kept are those two and alsoKeep (the album's in view).
    void BeforeFrame(const std::vector<const Sprite*>& alsoKeep = {});

  private:
    const Assets& assets_;
    Log& log_;
    const Element& picture_;
    const LevelScript& level_;
};

} // namespace sw
