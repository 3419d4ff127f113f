/*
 * Turns the element tree into a flat list of draw operations in output pixels. Build sets the
 * scales and look colours, then Walk goes down the tree depth first and hands each element's
 * image, then its text, to AddImage and AddText with the clip inherited so far. Both finish in
 * Push, which drops what cannot be seen. The helpers read the engine, text callback and scales
 * that Build stores, so they work only while Build runs.
 */
#include "platform/DrawList.h"

#include "platform/Element.h"
#include "platform/Engine.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

// Rects that merely touch share no pixel and give the empty rect: spans 0..10 and 10..20 make x0
// and x1 both 10.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
    if (a.Empty() || b.Empty()) return {};
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The smallest pixel rect covering a float rect, grown by margin pixels.
PixelRect Cover(const DrawRect& r, int margin) {
    // Floor and ceil widen fractional edges outwards: x 1.5 with w 2 and margin 1 covers pixels 0
    // up to 5.
    const int x0 = static_cast<int>(std::floor(r.x)) - margin,
              y0 = static_cast<int>(std::floor(r.y)) - margin;
    const int x1 = static_cast<int>(std::ceil(r.x + r.w)) + margin,
              y1 = static_cast<int>(std::ceil(r.y + r.h)) + margin;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Pixel edges by rounding, for clips that follow a shape's edge.
PixelRect Round(float x0, float y0, float x1, float y1) {
    const int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    const int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

} // namespace

void DrawList::Build(Engine& engine, const DrawTarget& target, const TextBlocks& text) {
    engine_ = &engine;
    text_ = &text;
    target_ = target;
    const ScreenInfo& screen = engine.Screen();
    // A screen side of 0 falls back to scale 1 instead of dividing by zero.
    scaleX_ = screen.width > 0 ? static_cast<float>(target.width) / static_cast<float>(screen.width) : 1;
    scaleY_ = screen.height > 0 ? static_cast<float>(target.height) / static_cast<float>(screen.height) : 1;
    // Font sizes and corner radii need a single factor, so the two axis scales are averaged: 2 and
    // 3 count as 2.5, times the canvas scale.
    canvasToOutput_ = engine.CanvasScaleFactor() * (scaleX_ + scaleY_) * 0.5f;
    ops_.clear();
    looks_ = ComputeLookColors(engine.GetLook(), engine.Root());
    Walk(engine.Root(), PixelRect{0, 0, target.width, target.height});
    looks_.clear();
    // text_ points at the caller's argument, which may be gone once Build returns.
    text_ = nullptr;
}

void DrawList::Walk(Element& e, PixelRect clip) {
    // Returning here leaves out the whole subtree, so an active child of an inactive parent is not
    // drawn.
    if (!e.ActiveSelf()) return;
    Rect rr = e.RootRect();
    Vec2 a = engine_->RootToScreen({rr.x, rr.y});
    Vec2 b = engine_->RootToScreen({rr.XMax(), rr.YMax()});
    const float sh = static_cast<float>(engine_->Screen().height);
    // Screen y runs up and output y runs down, so the top edge comes from b, the upper corner. On
    // a 600 high screen at scale 1, a rect from y 100 to 300 gets dst.y 300 and height 200.
    const DrawRect dst{a.x * scaleX_, (sh - b.y) * scaleY_, (b.x - a.x) * scaleX_, (b.y - a.y) * scaleY_};

    if (const ImagePart* img = e.Image()) AddImage(e, *img, dst, clip);
    if (const TextPart* t = e.Text()) AddText(e, *t, dst, clip);

    // The element's own image and text above keep the parent's clip; only its children get the
    // narrower one.
    if (e.clipChildren) {
        clip = Intersect(clip, Round(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h));
        if (clip.Empty()) return;
    }
    for (int i = 0; i < e.ChildCount(); ++i)
        Walk(e.Child(i), clip);
}

// The last test for images and text alike: an operation that falls wholly outside its clip is not
// stored.
void DrawList::Push(DrawOp op) {
    // A pixel's margin: antialiased edges reach half a pixel past the rect.
    if (Intersect(Cover(op.dst, 1), op.clip).Empty()) return;
    ops_.push_back(std::move(op));
}

void DrawList::AddImage(Element& e, const ImagePart& img, DrawRect dst, PixelRect clip) {
    if (dst.w <= 0 || dst.h <= 0) return;
    DrawOp op;
    op.style = img.style;
    op.color = img.color;
    Color gradientTop = img.gradientTop;
    // An entry from the look replaces both the element's colour and its gradient top, so the
    // visibility test below must come after it.
    if (auto it = looks_.find(&e); it != looks_.end())
        op.color = it->second.image, gradientTop = it->second.imageTop;
    const bool gradient = gradientTop.a > 0;
    if (op.color.a <= 0 && !gradient) return;

    if (img.sprite) {
        // A sprite whose picture failed to load (or is still loading) shows nothing in its place.
        if (!img.sprite->texture) return;
        op.texture = img.sprite->texture;
        const int tw = op.texture->width(), th = op.texture->height();
        if (img.preserveAspect && tw > 0 && th > 0) {
            const float aspect = static_cast<float>(tw) / static_cast<float>(th);
            // A box wider than the picture keeps its height and is centred across: a square
            // picture in a 200x100 box becomes 100 wide and moves right by 50.
            if (dst.w / dst.h > aspect) {
                const float w = dst.h * aspect;
                dst.x += (dst.w - w) * 0.5f, dst.w = w;
            } else {
                const float h = dst.w / aspect;
                dst.y += (dst.h - h) * 0.5f, dst.h = h;
            }
        }
        // Both edges are rounded and the size is taken from them, so pictures that share an edge
        // still meet. x 10.4 with width 5.2 gives edges 10 and 16, hence width 6.
        if (target_.retained && img.style == ImageStyle::Plain) {
            const int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
            const int w = static_cast<int>(std::lround(dst.x + dst.w)) - x0,
                      h = static_cast<int>(std::lround(dst.y + dst.h)) - y0;
            if (w <= 0 || h <= 0) return;
            // The product is taken in 64 bits so that large sides cannot overflow int. A picture
            // that is too large or out of sight keeps its fractional dst.
            if (static_cast<long long>(w) * h <= kMaxWholePixelImage &&
                !Intersect(clip, PixelRect{x0 - 1, y0 - 1, w + 2, h + 2}).Empty()) {
                dst = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                       static_cast<float>(h)};
                op.wholePixels = true;
            }
        }
    }

    if (img.fillMethod != FillMethod::None) {
        // The shown part is a clip, so a rounded bar keeps its shape and is cut at the fill's edge.
        const float fill = Clamp01(img.fillAmount);
        if (fill <= 0) return;
        // The 2 extra pixels across the fill direction keep the clip from cutting the antialiased
        // edges there. The other branch fills from the bottom up: fill 0.25 of a 100 high box at y
        // 0 shows y 75 to 100.
        if (img.fillMethod == FillMethod::Horizontal)
            clip = Intersect(clip, Round(dst.x, dst.y - 2, dst.x + dst.w * fill, dst.y + dst.h + 2));
        else
            clip = Intersect(clip,
                             Round(dst.x - 2, dst.y + dst.h * (1 - fill), dst.x + dst.w + 2, dst.y + dst.h));
        if (clip.Empty()) return;
    }
    op.clip = clip;
    op.dst = dst;

    if (img.style == ImageStyle::Plain) {
        // A picture ignores a gradient.
        op.kind = op.texture ? DrawKind::Image : gradient ? DrawKind::Gradient : DrawKind::Fill;
        if (op.kind == DrawKind::Gradient) op.top = gradientTop;
    } else {
        op.kind = DrawKind::Shape;
        if (gradient) op.top = gradientTop;
        if (img.style == ImageStyle::Rounded) {
            Vec2 s = e.RootScale();
            const float radius =
                std::max(0.0f, img.cornerRadius) * canvasToOutput_ * std::min(std::fabs(s.x), std::fabs(s.y));
            // Half the smaller side is the largest radius that fits: a 100x40 card stops at 20.
            op.radius = std::min(radius, std::min(dst.w, dst.h) * 0.5f);
        }
    }
    Push(std::move(op));
}

void DrawList::AddText(Element& e, const TextPart& t, DrawRect dst, PixelRect clip) {
    if (t.text.empty() || t.color.a <= 0 || t.fontSize <= 0) return;
    Vec2 s = e.RootScale();
    const float scale = (std::fabs(s.x) + std::fabs(s.y)) * 0.5f;
    if (scale <= 0.001f || dst.w <= 0 || dst.h <= 0) return;
    // Text is rasterised at a scale rounded to quarters and stretched to the exact one, so a scale
    // animation reuses a few cached blocks instead of rasterising every frame.
    const float raster = target_.retained ? scale : std::max(0.25f, std::round(scale * 4) / 4);
    // Dividing the box by stretch lets wrapping and shrinking happen in raster pixels, and the
    // finished block is multiplied back below. Scale 0.3125 rasterises at 0.25 with stretch 1.25,
    // so a box 100 wide is requested as 80. On a retained target stretch is 1.
    const float stretch = scale / raster;

    TextRequest req;
    req.text = t.text;
    req.pixelSize = std::max(1, static_cast<int>(std::lround(t.fontSize * canvasToOutput_ * raster)));
    req.boxWidth = std::max(1, static_cast<int>(std::floor(dst.w / stretch)));
    req.boxHeight = std::max(1, static_cast<int>(std::floor(dst.h / stretch)));
    req.bold = t.bold;
    req.wrap = t.wrap;
    req.shrinkToFit = t.shrinkToFit;
    // This relies on the alignment enum listing its values row by row from the upper left, three
    // to a row: value 5 is column 2, row 1, so middle right.
    const int column = static_cast<int>(t.align) % 3; // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(t.align) / 3;    // 0 top, 1 middle, 2 bottom
    req.align = column == 0 ? TextHAlign::Left : column == 2 ? TextHAlign::Right : TextHAlign::Center;

    const TextBlock block = (*text_)(req);
    if (!block.handle) return;
    const float bw = static_cast<float>(block.width) * stretch,
                bh = static_cast<float>(block.height) * stretch;
    DrawOp op;
    op.kind = DrawKind::Text;
    op.text = block;
    op.color = t.color;
    if (auto it = looks_.find(&e); it != looks_.end()) op.color = it->second.text;
    op.clip = clip;
    op.dst.w = bw, op.dst.h = bh;
    // Placement uses the size of the block that came back, not the requested box, so a centred
    // block larger than its box sticks out equally on both sides.
    op.dst.x = column == 0 ? dst.x : column == 2 ? dst.x + dst.w - bw : dst.x + (dst.w - bw) * 0.5f;
    op.dst.y = row == 0 ? dst.y : row == 2 ? dst.y + dst.h - bh : dst.y + (dst.h - bh) * 0.5f;
    // Whole pixels at scale 1 keep glyph edges crisp.
    if (target_.retained || stretch == 1.0f) op.dst.x = std::round(op.dst.x), op.dst.y = std::round(op.dst.y);
    Push(std::move(op));
}

} // namespace sw
