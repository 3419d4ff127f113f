#pragma once
// What the screen shows, element by element, for layout checks: every visible element in paint order
// (later entries are drawn over earlier ones) with its rectangle in screen pixels, whether its text
// fits its box, and whether a tap on a button's centre reaches that button.

#include "platform/Color.h"
#include "platform/Math.h"
#include "platform/TextRequest.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class Element;
class Engine;

struct LayoutEntry {
    std::string name;               // the stable name where it has one, else the path of names from the root
    std::string path;               // the path of names from the root, always
    std::string kind;               // "button", "text" or "image"
    Rect rect;                      // screen pixels from the bottom-left, cut to the clipping parents
    std::optional<bool> fits;       // texts: fits its box at or above the smallest size the renderer allows
    std::vector<std::string> lines; // texts: the lines as drawn, when measured
    bool blocks = false;            // catches pointers (taps do not pass through it)
    bool reachable = false;         // buttons: a tap at the centre of rect reaches this button
    // As drawn, the look's colours included: the image's tint (a gradient's bottom), a gradient's top
    // (alpha 0: none), whether the image is a picture, and the text's colour.
    std::optional<Color> color, top, textColor;
    bool textured = false;
};

// How a text comes out in its box: whether it fits at the renderer's smallest allowed size or above,
// and the lines it is drawn in.
struct TextFit {
    bool fits = true;
    std::vector<std::string> lines;
};
// Nothing when no text renderer is at hand.
using TextFitFn = std::function<std::optional<TextFit>(const TextRequest&)>;

// isStable names the elements whose own name is stable; the others are named by their path.
std::vector<LayoutEntry> ReportLayout(Engine& engine, const std::function<bool(const std::string&)>& isStable,
                                      const TextFitFn& fits);

// The request a renderer makes for the element's text at the engine's current scale.
TextRequest TextRequestFor(const Engine& engine, const Element& e, Rect screenRect);

} // namespace sw
