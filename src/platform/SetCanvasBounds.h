#pragma once
// Fits the user interface to the device once, at game start: chooses whether
// the canvas follows the screen's width or its height (published in `scale`),
// and anchors the chosen panels, objects and border strips to the safe area,
// the part of the screen that no notch or rounded corner covers. It knows
// elements and the screen only, so it sits with the engine, where the cover and
// the menu, which read `scale`, may reach it.

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Parts.h"

#include <vector>

namespace sw {

class Element;

class SetCanvasBounds : public Component {
  public:
    // The one instance, set at creation; the cover and the menu read `scale` through it.
    static SetCanvasBounds* Instance;

    // --- Scene values ---------------------------------------------------------
    Element* canvas = nullptr;                      // the root canvas; null means the engine's root
    CanvasScalerPart* canvasScaler = nullptr;       // the root's scaler; null means the root's own
    std::vector<Element*> safePanelsAllSide;        // fill the safe area
    std::vector<Element*> safePanelsUp;             // top and right edges follow the safe area
    std::vector<Element*> safePanelsDown;           // bottom and left edges follow the safe area
    std::vector<Element*> safeObjectsUp;            // pinned to the safe area's top-right corner
    std::vector<Element*> safeObjectsDown;          // declared for the scene; the layout leaves them alone
    std::vector<Element*> borderUpWithAllSidePanel; // strips in an all-side panel reaching the screen's top
    std::vector<Element*> borderUpWithUpPanel;      // strips in an up panel reaching the screen's top
    std::vector<Element*>
        borderDownWithAllSidePanel;                // strips in an all-side panel reaching the screen's bottom
    std::vector<Element*> borderDownWithDownPanel; // strips in a down panel reaching the screen's bottom

    // --- Results (public; set at creation and again after each change of the screen) ---
    Rect safeArea; // the device's safe area, pixels from the bottom-left
    int scale = 0; // 1: the canvas matches the screen's height; 0: it matches the width

    ~SetCanvasBounds() override;
    void OnCreate() override;
    // The screen turned or was resized: the same fitting again, for the new stage.
    void ScreenChanged();

  private:
    void ApplySafeArea();
};

} // namespace sw
