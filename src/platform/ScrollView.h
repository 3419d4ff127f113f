#pragma once
// A vertical scroll view: dragging moves its first child (the content) up and down inside it.
// Taps that turn into a scroll do not click what they started on.

#include "platform/Component.h"
#include "platform/Input.h"

namespace sw {

class ScrollView : public Component, public DragHandler {
  public:
    void OnBeginDrag(Vec2 screen) override;
    void OnDrag(Vec2 screen) override;
    void OnEndDrag(Vec2 screen) override;
    bool CancelsTaps() const override { return true; }
    void OnWheel(float notches) override;
    static constexpr float kWheelStep = 90; // canvas units per wheel notch: about a third of a tile row
    // How far the content can move: its height beyond the view's, canvas units (0 when it fits).
    float MaxScroll() const;

  private:
    float lastY_ = 0; // screen pixels
};

} // namespace sw
