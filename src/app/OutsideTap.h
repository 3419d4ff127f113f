#pragma once
// Closes a dialog layer when a tap lands on its shade, outside its card: a press and a release both
// outside the card. Presses on the card's own buttons go on to them as usual.

#include "platform/Component.h"
#include "platform/Input.h"

namespace sw {

class OutsideTap : public Component, public DragHandler {
  public:
    Element* card = nullptr; // the dialog's card; the carrying element is the layer that closes

    void OnBeginDrag(Vec2 screen) override;
    void OnDrag(Vec2) override {}
    void OnEndDrag(Vec2 screen) override;

  private:
    bool Outside(Vec2 screen) const;
    bool beganOutside_ = false;
};

} // namespace sw
