/*
 * Walks the element tree depth first and records each element that shows something or catches
 * pointers, parents before their children. A clip rectangle and a path of names are handed down
 * the recursion, while the entries gather in one shared list. Layout has to run before the walk,
 * because the look's colours, the rectangles and the hit tests all depend on element positions.
 * Text measuring is left to the caller's function, which gets a request built from the element's
 * font size and scale.
 */
#include "platform/LayoutReport.h"

#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

// Rectangles that don't meet give a zero size, never a negative one: x from 0 to 10 against 20 to
// 25 gives width 0.
Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Buttons count even with nothing drawn, and so does a fully transparent image that is a raycast
// target, since it can still take taps.
bool Shows(const Element& e) {
    if (const TextPart* t = e.Text(); t && !t->text.empty() && t->color.a > 0 && t->fontSize > 0) return true;
    if (e.Button()) return true;
    if (const ImagePart* img = e.Image()) {
        if (img->sprite && !img->sprite->texture) return false; // a picture not loaded shows nothing
        return img->color.a > 0 || img->gradientTop.a > 0 || img->raycastTarget;
    }
    return false;
}

// Starts with e itself and climbs to the nearest button; null in gives null out.
Element* ButtonOf(Element* e) {
    for (; e; e = e->Parent())
        if (e->Button()) return e;
    return nullptr;
}

struct Walker {
    Engine& engine;
    const std::function<bool(const std::string&)>& isStable;
    const TextFitFn& fits;
    LookColors looks;
    std::vector<LayoutEntry> out;

    // clip is a copy, so narrowing it affects this element's children but not its siblings. An
    // inactive element ends its whole branch, whereas one that merely shows nothing is still
    // descended into.
    void Walk(Element& e, const std::string& parentPath, Rect clip) {
        if (!e.ActiveSelf()) return;
        const std::string path = parentPath.empty() ? e.Name() : parentPath + "/" + e.Name();
        const Rect full = engine.ScreenRect(e);
        const Rect shown = Intersect(full, clip);
        const Vec2 scale = e.RootScale();
        if (shown.width > 0 && shown.height > 0 && scale.x != 0 && scale.y != 0 && Shows(e)) {
            LayoutEntry entry;
            entry.name = isStable(e.Name()) ? e.Name() : path;
            entry.path = path;
            entry.kind = e.Button() ? "button" : e.Text() ? "text" : "image";
            entry.rect = shown;
            entry.blocks = e.IsRaycastTarget();
            // The look's map is empty when it changes no colours; the element's own colours are
            // then reported.
            const auto look = looks.find(&e);
            if (const ImagePart* img = e.Image()) {
                entry.color = look != looks.end() ? look->second.image : img->color;
                entry.top = look != looks.end() ? look->second.imageTop : img->gradientTop;
                entry.textured = img->sprite && img->sprite->texture;
            }
            if (const TextPart* t = e.Text(); t && !t->text.empty())
                entry.textColor = look != looks.end() ? look->second.text : t->color;
            // Measured against the full rectangle, not the clipped one: scrolling a text partly
            // out of view must not change how it wraps or fits.
            if (e.Text() && !e.Text()->text.empty() && fits)
                if (std::optional<TextFit> f = fits(TextRequestFor(engine, e, full))) {
                    entry.fits = f->fits;
                    entry.lines = std::move(f->lines);
                }
            if (e.Button()) {
                // Uses the centre of the visible part. A hit on the button's own label still
                // counts, because ButtonOf climbs from it, but a hit on another button nested
                // inside does not.
                const Vec2 centre{shown.x + shown.width / 2, shown.y + shown.height / 2};
                entry.reachable = ButtonOf(engine.HitTest(centre)) == &e;
            }
            out.push_back(std::move(entry));
        }
        if (e.clipChildren) clip = Intersect(clip, full);
        for (int i = 0; i < e.ChildCount(); ++i)
            Walk(e.Child(i), path, clip);
    }
};

} // namespace

// The element must have a text part, as it is dereferenced unchecked.
TextRequest TextRequestFor(const Engine& engine, const Element& e, Rect r) {
    TextRequest req;
    const TextPart& t = *e.Text();
    const Vec2 s = e.RootScale();
    // Averages the absolute scales, so a mirrored element keeps a positive size: (-2, 1) gives
    // 1.5, and a font size of 20 at canvas scale 1 becomes 30 pixels.
    const float scale = (std::fabs(s.x) + std::fabs(s.y)) * 0.5f;
    req.text = t.text;
    req.pixelSize =
        std::max(1, static_cast<int>(std::lround(t.fontSize * engine.CanvasScaleFactor() * scale)));
    req.boxWidth = std::max(1, static_cast<int>(std::floor(r.width)));
    req.boxHeight = std::max(1, static_cast<int>(std::floor(r.height)));
    req.bold = t.bold;
    req.wrap = t.wrap;
    req.shrinkToFit = t.shrinkToFit;
    // The alignment values run in rows of three, so the remainder is the column: 5 % 3 = 2 means
    // right.
    const int column = static_cast<int>(t.align) % 3;
    req.align = column == 0 ? TextHAlign::Left : column == 2 ? TextHAlign::Right : TextHAlign::Center;
    return req;
}

std::vector<LayoutEntry> ReportLayout(Engine& engine, const std::function<bool(const std::string&)>& isStable,
                                      const TextFitFn& fits) {
    engine.Root().LayoutTree();
    const ScreenInfo& screen = engine.Screen();
    Walker w{engine, isStable, fits, ComputeLookColors(engine.GetLook(), engine.Root()), {}};
    const Rect whole{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // The root itself gets no entry and no place in the paths, which begin with the names of its
    // children.
    for (int i = 0; i < engine.Root().ChildCount(); ++i)
        w.Walk(engine.Root().Child(i), "", whole);
    // A member of a local is not moved implicitly on return, so without std::move the list would
    // be copied.
    return std::move(w.out);
}

} // namespace sw
