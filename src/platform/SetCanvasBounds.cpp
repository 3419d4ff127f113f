#include "platform/SetCanvasBounds.h"

#include "platform/Element.h"
#include "platform/Engine.h"

#include <algorithm>

namespace sw {

SetCanvasBounds* SetCanvasBounds::Instance = nullptr;

namespace {

// Narrower than this (width / height) the canvas follows the width: 9 : 16.
constexpr float kMatchHeightRatio = 0.5625f;

// The safe area limited to the screen. A device that reports an empty or
// off-screen safe area gets the whole screen, so that no anchor formula below
// divides by zero.
Rect UsableSafeArea(Rect area, float w, float h) {
    float x0 = std::clamp(area.x, 0.0f, w);
    float y0 = std::clamp(area.y, 0.0f, h);
    float x1 = std::clamp(area.x + area.width, 0.0f, w);
    float y1 = std::clamp(area.y + area.height, 0.0f, h);
    if (!(x1 > x0) || !(y1 > y0)) return {0, 0, w, h};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

SetCanvasBounds::~SetCanvasBounds() {
    if (Instance == this) Instance = nullptr;
}

void SetCanvasBounds::OnCreate() {
    Instance = this;
    safeArea = GetEngine().Stage().safeArea;
    ApplySafeArea();
}

void SetCanvasBounds::ScreenChanged() {
    safeArea = GetEngine().Stage().safeArea;
    ApplySafeArea();
}

void SetCanvasBounds::ApplySafeArea() {
    Engine& engine = GetEngine();
    if (!canvas) canvas = &engine.Root();
    if (!canvasScaler) canvasScaler = engine.Root().CanvasScaler();

    const float screenW = static_cast<float>(engine.Stage().width);
    const float screenH = static_cast<float>(engine.Stage().height);
    if (!(screenW > 0) || !(screenH > 0)) return; // no screen to fit

    // The canvas takes the safe area's size in pixels. The root canvas's size
    // is then driven by the scaler, so the ratio is read from the safe area,
    // which is what the canvas would report right after the resize.
    const Rect area = UsableSafeArea(engine.Stage().safeArea, screenW, screenH);
    const float ratio = area.width / area.height;
    if (ratio < kMatchHeightRatio) {
        scale = 0;
        if (canvasScaler) canvasScaler->match = 0;
    } else {
        scale = 1;
        if (canvasScaler) canvasScaler->match = 1;
    }

    const float minX = area.x / screenW;
    const float minY = area.y / screenH;
    const float maxX = (area.x + area.width) / screenW;
    const float maxY = (area.y + area.height) / screenH;

    for (Element* e : safePanelsAllSide)
        if (e) e->SetAnchors({minX, minY}, {maxX, maxY});
    for (Element* e : safePanelsUp)
        if (e) e->anchorMax = {maxX, maxY};
    for (Element* e : safePanelsDown)
        if (e) e->anchorMin = {minX, minY};
    for (Element* e : safeObjectsUp)
        if (e) e->SetAnchors({maxX, maxY}, {maxX, maxY});
    // Border strips: the screen's edge in the parent panel's normalized
    // coordinates. An all-side panel spans minY..maxY of the screen, an up
    // panel 0..maxY, a down panel minY..1.
    for (Element* e : borderUpWithAllSidePanel)
        if (e) e->anchorMax = {1, (1 - maxY) / (maxY - minY) + 1};
    for (Element* e : borderUpWithUpPanel)
        if (e) e->anchorMax = {1, 1 / maxY};
    for (Element* e : borderDownWithAllSidePanel)
        if (e) e->anchorMin = {0, -minY / (maxY - minY)};
    // A down panel that starts at the screen's top edge (minY = 1) cannot
    // happen with a non-empty safe area, so 1 - minY is never 0 here.
    for (Element* e : borderDownWithDownPanel)
        if (e) e->anchorMin = {0, 1 - 1 / (1 - minY)};
}

} // namespace sw
