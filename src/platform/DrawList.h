#pragma once
// The element tree as a list of draw operations in a target's output pixels, in paint order
// (parents before children, later children on top).
//
// How an element looks on screen is decided here, once, for every renderer: what is left out
// (inactive elements, transparent colours, pictures that failed to load, what lies wholly outside
// the target or a clipping parent), the clip, the aspect-preserved rect, the part a fill amount
// shows, the corner radius, the colours, and where a text block sits in its box. The SDL renderer
// (window and offscreen screenshots) and the WebGL renderer only replay the list.

#include "platform/Color.h"
#include "platform/Look.h"
#include "platform/Parts.h"
#include "platform/TextRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sw {

class Element;
class Engine;
class Texture;

// Whole output pixels, y down.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// Output pixels, y down.
struct DrawRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DrawRect&) const = default;
};

enum class DrawKind : std::uint8_t {
    Fill,     // a flat colour over dst
    Gradient, // a vertical gradient over dst: color at the bottom edge, top at the top edge
    Image,    // the texture stretched over dst, tinted by color
    Shape,    // a rounded card or an ellipse (style) filling dst, antialiased: color (or a gradient
              // to top), times the texture when there is one
    Text,     // a text block, white on transparent, at dst, tinted by color
};

// A text block as the renderer rasterised it.
struct TextBlock {
    const void* handle = nullptr; // the renderer's own; null when there is nothing to draw
    int width = 0, height = 0;    // pixels
    bool operator==(const TextBlock&) const = default;
};
// The renderer's text: the block a request rasterises to (cached on its side).
using TextBlocks = std::function<TextBlock(const TextRequest&)>;

struct DrawOp {
    DrawKind kind = DrawKind::Fill;
    ImageStyle style = ImageStyle::Plain; // Shape: Rounded or Circle
    PixelRect clip;                       // nothing is painted outside it
    DrawRect dst;
    std::shared_ptr<Texture> texture; // Image, and Shape when textured; rows bottom-up
    TextBlock text;                   // Text
    Color color;                      // the tint, or the gradient's bottom colour
    Color top{0, 0, 0, 0};            // Gradient, Shape: the gradient's top colour (alpha 0: none)
    float radius = 0;                 // Shape, Rounded: the corner radius, at most half the smaller side
    bool wholePixels = false;         // Image: dst lies on whole pixels, to be copied 1:1
};

struct DrawTarget {
    int width = 0, height = 0; // output pixels
    // The target keeps its pixels and repaints only what changed (a software surface). Painting part
    // of an operation must then give the very pixels painting all of it gives, so text is
    // rasterised at its exact scale and placed on whole pixels (a stretched block does not clip
    // exactly), and plain pictures are placed on whole pixels (wholePixels) to be copied 1:1.
    bool retained = false;
};

class DrawList {
  public:
    // Pictures larger than this are never placed for a 1:1 copy (the copy would be too large).
    static constexpr long long kMaxWholePixelImage = 4096LL * 4096;

    // Replaces the list with the engine's tree as it stands, scaled from the engine's screen size to
    // the target's. text is asked for every text that shows.
    void Build(Engine& engine, const DrawTarget& target, const TextBlocks& text);
    const std::vector<DrawOp>& Ops() const { return ops_; }

  private:
    void Walk(Element& e, PixelRect clip);
    void AddImage(Element& e, const ImagePart& img, DrawRect dst, PixelRect clip);
    void AddText(Element& e, const TextPart& t, DrawRect dst, PixelRect clip);
    void Push(DrawOp op);

    std::vector<DrawOp> ops_;
    Engine* engine_ = nullptr;
    const TextBlocks* text_ = nullptr;
    DrawTarget target_;
    float scaleX_ = 1, scaleY_ = 1; // screen pixels to output pixels
    float canvasToOutput_ = 1;      // canvas units to output pixels (at root scale 1)
    LookColors looks_;              // the colours the look draws with (empty: the elements' own)
};

} // namespace sw
