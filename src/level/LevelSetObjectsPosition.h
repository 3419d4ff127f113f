#pragma once
// Places four rows of the level screen vertically on its first frame (and again
// after the screen changes), from the height of the element that carries it:
// taller canvases (those that follow the screen's width) move the rows further down.

#include "platform/Component.h"
#include "platform/Math.h"

namespace sw {

class Element;

class LevelSetObjectsPosition : public Component {
  public:
    // --- Scene values ---------------------------------------------------------
    Element* coinsPanel = nullptr;       // placed at the same height as networkStatistic
    Element* networkStatistic = nullptr; // the crowd statistics panel
    Element* answerPanel = nullptr;      // the row of answer slots
    Element* answerGlowPanel = nullptr;  // the answer row's glow

    void OnFirstFrame() override;
    // The screen turned or was resized: the rows are placed again for the new height.
    void ScreenChanged() { OnFirstFrame(); }

    // The own rectangle of the carrying element, canvas units, taken on the first frame.
    const Rect& TakenRect() const { return rect; }

    // The anchored y of the statistics row and of the answer row for a screen
    // h canvas units tall (165 - h / 4 and 70 - h / 4).
    static float StatisticsY(float h) { return -((h * 0.5f - 430 - 100) * 0.5f + 100); }
    static float AnswerY(float h) { return -((h * 0.5f - 170 - 310) * 0.5f + 170); }

  private:
    Rect rect; // canvas units
};

} // namespace sw
