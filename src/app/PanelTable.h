#pragma once
// Every panel of the scene in one table. The automation's list of shown panels, the layout check's
// stable names, the back button and Escape (the top dialog, closed by its close control), the button
// sound of the close controls and the layers stretched past the stage to the screen's edges all read
// it, so a new panel is one row here plus its builder.

#include "app/SceneElements.h"

#include <span>

namespace sw {

class Engine;

struct PanelRow {
    const char* name;                          // its stable name (automation, layout check)
    Element* (*element)(const SceneElements&); // null: found by name (the ad kit's views)
    const char* close = nullptr;               // its close control's stable name; null: none
    int stack = 0;           // a dialog's place on the stack, higher on top; 0 for a screen or layer
    bool fullScreen = false; // its shade (or layer) covers the whole screen, notch and sides included
    // Shown over the level: where the level spans the screen (a tablet on its side) its layer does too,
    // so nothing of the level beside it takes taps; what it shows stays in the column.
    bool overLevel = false;
};

// The rows in the automation's order of the shown panels.
std::span<const PanelRow> Panels();

// The row's element in this scene; null where the scene has none.
Element* PanelElement(const PanelRow& row, const SceneElements& elements, Engine& engine);

} // namespace sw
