/*
 * Scrolls the view's first child through its anchoredPosition.y, kept between 0 and MaxScroll.
 * Drags add the movement since the previous event, held in lastY_; the wheel adds fixed steps.
 */
#include "platform/ScrollView.h"

#include "platform/Engine.h"

#include <algorithm>

namespace sw {

float ScrollView::MaxScroll() const {
    Element& view = GetElement();
    if (view.ChildCount() == 0) return 0;
    // Never negative, since std::clamp needs its upper bound at or above 0.
    return std::max(0.0f, view.Child(0).Size().y - view.Size().y);
}

void ScrollView::OnBeginDrag(Vec2 screen) {
    lastY_ = screen.y;
}

void ScrollView::OnDrag(Vec2 screen) {
    Element& view = GetElement();
    if (view.ChildCount() == 0) return;
    // Pixels to canvas units: 30 pixels at factor 1.5 move 20 units.
    float dy = (screen.y - lastY_) / GetEngine().CanvasScaleFactor();
    lastY_ = screen.y;
    // The content hangs from the view's top edge; dragging up reveals what lies below.
    Element& content = view.Child(0);
    content.anchoredPosition.y = std::clamp(content.anchoredPosition.y + dy, 0.0f, MaxScroll());
}

void ScrollView::OnEndDrag(Vec2) {}

void ScrollView::OnWheel(float notches) {
    Element& view = GetElement();
    if (view.ChildCount() == 0) return;
    Element& content = view.Child(0);
    content.anchoredPosition.y =
        std::clamp(content.anchoredPosition.y + notches * kWheelStep, 0.0f, MaxScroll());
}

} // namespace sw
