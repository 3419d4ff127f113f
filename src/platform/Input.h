#pragma once
// Input: one pointer (mouse or finger), in screen pixels from the bottom-left, and the keys of a
// keyboard the backends hand on, the same from every backend.

#include "platform/Math.h"

#include <string>

namespace sw {

// Cancel: the system took the pointer away (a touchcancel, a rotation): a drag ends, nothing is tapped.
// Wheel: a mouse wheel turned over the point, by wheel notches (positive: towards the user's content
// below, as a finger dragging up would reveal).
enum class PointerPhase { Down, Move, Up, Cancel, Wheel };

struct PointerEvent {
    PointerPhase phase;
    Vec2 screen;
    float wheel = 0; // notches, for Wheel
};

// A key from the keyboard: typed text (UTF-8, key None) or one of the editing keys (text empty).
enum class Key { None, Backspace, Escape };
struct KeyInput {
    std::string text;
    Key key = Key::None;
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
    // A mouse wheel over the handler's element (notches); only scrolling handlers use it.
    virtual void OnWheel(float /*notches*/) {}
};

} // namespace sw
