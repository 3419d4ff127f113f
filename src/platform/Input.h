#pragma once
// Pointer input: one pointer (mouse or finger), in screen pixels from the bottom-left.

#include "platform/Math.h"

namespace sw {

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
    PointerPhase phase;
    Vec2 screen;
};

// Implemented by components that take drags (the cover, scroll views). A drag goes to the element
// under the pointer when it begins, and stays with it until it ends.
class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(Vec2 screen) = 0;
    virtual void OnDrag(Vec2 screen) = 0;
    virtual void OnEndDrag(Vec2 screen) = 0;
    // A handler that scrolls cancels the tap that started on a button under it once the pointer moves.
    virtual bool CancelsTaps() const { return false; }
};

} // namespace sw
