#pragma once
// The optional parts an element can carry: image, text label, button, grid layout, canvas scaler.

#include "platform/Color.h"
#include "platform/Math.h"

#include <functional>
#include <memory>
#include <string>

namespace sw {

class Texture;

// A picture to draw: a texture, or a named look the renderer draws itself ("round", "gradient", ...).
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
};
using SpriteRef = std::shared_ptr<const Sprite>;

enum class ImageStyle {
    Plain,   // the sprite stretched over the rect (or a flat colour without one)
    Rounded, // a rounded card; cornerRadius in canvas units
    Circle,  // an ellipse filling the rect
};

enum class FillMethod { None, Horizontal, Vertical };

struct ImagePart {
    SpriteRef sprite;
    Color color = kWhite;
    float fillAmount = 1; // 0..1 of the rect drawn, from the left or bottom
    FillMethod fillMethod = FillMethod::None;
    ImageStyle style = ImageStyle::Plain;
    float cornerRadius = 0;        // canvas units, for Rounded
    Color gradientTop{0, 0, 0, 0}; // when alpha > 0: a vertical gradient from color (bottom) to this (top)
    bool preserveAspect = false;
    bool raycastTarget = true; // blocks taps to what lies under it
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct TextPart {
    std::string text; // UTF-8; a line feed is a line break
    Color color{0.12f, 0.12f, 0.2f, 1};
    float fontSize = 40; // canvas units
    bool bold = true;
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool shrinkToFit = true; // shrink the font until the text fits its box
    bool raycastTarget = false;
};

struct ButtonPart {
    bool interactable = true;
    std::function<void()> onClick;
};

struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

enum class GridAlign { UpperLeft, UpperCenter, MiddleCenter };

// Places the active children in rows from the upper-left, as many columns as fit (or a fixed count).
struct GridLayoutPart {
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Padding padding;
    int columnCount = 0; // 0: as many as fit the width
    int rowCount = 0;    // > 0: that many rows, the columns following the number of active children
    GridAlign align = GridAlign::UpperLeft;
    bool fitHeight = false; // set the element's height to what the rows need (a scrolling list)
};

// Places the active children in one centred row, each keeping its own size (the answer row); with
// maxPerRow, in centred rows of at most that many, stacked downwards around the centre.
struct RowLayoutPart {
    float spacing = 10;
    int maxPerRow = 0; // 0: one row
};

// Scales the canvas from a reference resolution: match 0 follows the screen's width, 1 its height.
struct CanvasScalerPart {
    Vec2 referenceResolution{720, 1280};
    float match = 0;
};

} // namespace sw
