/*
 * Builds interface elements as children of a given parent and returns a reference to each, so
 * calls nest: Card is a Box with a rounded image, and Button is a Card with a click handler and,
 * usually, a Label inside. Nothing is kept between calls; the parent's tree holds the result.
 */
#include "level/SceneStyle.h"

namespace sw::style {

// Both anchors sit on one point, so size is the element's own size and does not follow the
// parent's.
Element& Box(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    Element& e = parent.AddChild(name);
    e.anchorMin = e.anchorMax = anchor;
    e.anchoredPosition = pos;
    e.sizeDelta = size;
    return e;
}

Element& Card(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
              float radius) {
    Element& e = Box(parent, name, anchor, pos, size);
    auto& img = e.AddImage();
    img.color = color;
    img.style = ImageStyle::Rounded;
    img.cornerRadius = radius;
    return e;
}

// Stretches over the whole parent, so it takes no position; a caller wanting margins sets the
// offsets afterwards, as Button does.
Element& Label(Element& parent, const std::string& name, const std::string& text, float fontSize, Color color,
               TextAlign align) {
    Element& e = parent.AddChild(name);
    e.Stretch();
    auto& t = e.AddText();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.align = align;
    return e;
}

Element& Button(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
                const std::string& text, float fontSize, Color textColor, std::function<void()> onClick) {
    Element& b = Card(parent, name, anchor, pos, size, color, std::min(size.x, size.y) * 0.3f);
    b.AddButton().onClick = std::move(onClick);
    // Empty text with a font size above zero still creates the label child, so it can be filled
    // later; empty text with size 0 creates none.
    if (!text.empty() || fontSize > 0) {
        Element& l = Label(b, name + "Label", text, fontSize, textColor);
        l.SetOffsetMin({12, 6});
        l.SetOffsetMax({-12, -6});
    }
    return b;
}

Element& Dialog(Element& parent, const std::string& name, Vec2 cardSize, Element** card) {
    Element& layer = parent.AddChild(name);
    layer.Stretch();
    layer.AddImage().color = kShade;
    Element& c = Card(layer, name + "Card", {0.5f, 0.5f}, {0, 0}, cardSize, kCard, 36);
    // A caller that doesn't need the card may pass null.
    if (card) *card = &c;
    // The layer starts hidden; the caller activates it to show the dialog.
    layer.SetActive(false);
    return layer;
}

Element& Coin(Element& parent, const std::string& name, float size) {
    Element& c = parent.AddChild(name);
    c.sizeDelta = {size, size};
    auto& img = c.AddImage();
    img.style = ImageStyle::Circle;
    img.color = kGold;
    img.raycastTarget = false;
    Element& inner = c.AddChild(name + "Inner");
    inner.Stretch();
    // The inset is 18% a side: a coin of size 50 has 9 units of rim around a disc 32 across.
    inner.SetOffsetMin({size * 0.18f, size * 0.18f});
    inner.SetOffsetMax({-size * 0.18f, -size * 0.18f});
    auto& ii = inner.AddImage();
    ii.style = ImageStyle::Circle;
    ii.color = {1.0f, 0.86f, 0.38f, 1};
    ii.raycastTarget = false;
    return c;
}
// For size 100 the ring spans 13 below the centre to 49 above, and the body's top edge is at 11
// above, so the two overlap and read as one shape.
Element& Padlock(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, float size, Color color) {
    Element& root = Box(parent, name, anchor, pos, {size, size});
    Element& ring = Box(root, name + "Ring", {0.5f, 0.5f}, {0, size * 0.18f}, {size * 0.62f, size * 0.62f});
    auto& r = ring.AddImage();
    r.style = ImageStyle::Circle;
    r.color = color;
    r.raycastTarget = false;
    // The hole is a disc in the card colour, not a cut-out, so it looks open only on a background
    // of that colour.
    Element& hole = Box(ring, name + "Hole", {0.5f, 0.5f}, {0, 0}, {size * 0.36f, size * 0.36f});
    auto& h = hole.AddImage();
    h.style = ImageStyle::Circle;
    h.color = kCard;
    h.raycastTarget = false;
    Element& body = Card(root, name + "Body", {0.5f, 0.5f}, {0, -size * 0.17f}, {size * 0.8f, size * 0.56f},
                         color, size * 0.12f);
    body.Image()->raycastTarget = false;
    return root;
}

} // namespace sw::style
