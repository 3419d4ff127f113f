/*
 * Remembers at the press whether it missed the card, and hides the carrying element only if the
 * release misses too.
 */
#include "app/OutsideTap.h"

#include "platform/Engine.h"

namespace sw {

bool OutsideTap::Outside(Vec2 screen) const {
    // With no card set nothing counts as outside, so the layer stays open.
    return card && !GetEngine().ScreenRect(*card).Contains(screen);
}

void OutsideTap::OnBeginDrag(Vec2 screen) {
    beganOutside_ = Outside(screen);
}

void OutsideTap::OnEndDrag(Vec2 screen) {
    if (beganOutside_ && Outside(screen)) GetElement().SetActive(false);
    beganOutside_ = false;
}

} // namespace sw
