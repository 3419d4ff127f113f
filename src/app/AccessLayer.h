#pragma once
// The controls on screen as a screen reader or a keyboard reaches them: every button that a tap at
// its centre would reach, in the tree's order, with its rectangle and the texts it shows. The
// browser page mirrors them as real buttons over the canvas; activating one taps its centre.

#include <nlohmann/json.hpp>

namespace sw {

class Engine;

// [{"name", "texts": [...], "rect": [x, y, w, h], "locked"}]: name the stable name where there is
// one, else the path in the tree; texts the nearest first; rect in screen pixels from the
// bottom-left, as taps are; locked (only when true) where the control shows a lock (a pack).
nlohmann::json AccessibleControls(Engine& engine);

} // namespace sw
