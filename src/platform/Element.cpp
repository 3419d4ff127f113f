/*
 * Works out element rectangles from anchors, pivots and scales, and lays out children in grids and
 * rows. Sizes and positions are computed from the parent chain on each call and not cached, so a
 * change to a parent shows at once in its descendants. PointToRoot and RootToPoint convert between
 * an element's own space and the root canvas, and the world position methods build on them through
 * the host, which Host finds by climbing to the root. LayoutTree places children before
 * descending, because a grid sets the sizes that nested layouts then read.
 */
#include "platform/Element.h"

#include "platform/SceneHost.h"

#include <algorithm>
#include <cmath>

namespace sw {

Element::Element(std::string name) : name_(std::move(name)) {}

Element::~Element() {
    // Components go first: their routines and references may point at children.
    components_.clear();
    children_.clear();
}

Element& Element::AddChild(std::string name) {
    // Children are held by pointer, so the returned reference stays valid when the vector grows.
    children_.push_back(std::make_unique<Element>(std::move(name)));
    children_.back()->parent_ = this;
    return *children_.back();
}

Element* Element::Find(const std::string& name) {
    if (name_ == name) return this;
    for (auto& c : children_)
        if (Element* e = c->Find(name)) return e;
    return nullptr;
}

SceneHost* Element::Host() const {
    const Element* e = this;
    while (e->parent_)
        e = e->parent_;
    return e->host_;
}

Engine* Element::GetEngine() const {
    SceneHost* host = Host();
    return host ? &host->HostEngine() : nullptr;
}

bool Element::ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_)
        if (!e->active_) return false;
    return true;
}

Vec2 Element::OffsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}
Vec2 Element::OffsetMax() const {
    return anchoredPosition + sizeDelta * (Vec2{1, 1} - pivot);
}

// Moving the corner takes the offset off sizeDelta and shifts the position by the share that keeps
// OffsetMax still. With pivot 0.5, sizeDelta 100 and position 0, moving the minimum from -50 to
// -30 gives sizeDelta 80 and position 10, and the maximum stays 50.
void Element::SetOffsetMin(Vec2 v) {
    Vec2 offset = v - OffsetMin();
    sizeDelta = sizeDelta - offset;
    anchoredPosition = anchoredPosition + offset * (Vec2{1, 1} - pivot);
}

void Element::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - OffsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + offset * pivot;
}

void Element::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Vec2 Element::ParentSize() const {
    if (parent_) return parent_->Size();
    return {0, 0};
}

Vec2 Element::Size() const {
    if (!parent_) {
        // The root canvas: the screen in canvas units.
        if (host_) return host_->CanvasSize();
        // Without a host there is no screen to measure, so a root's own sizeDelta is its size.
        return sizeDelta;
    }
    Vec2 ps = parent_->Size();
    // With anchors apart, sizeDelta is a difference from the anchored span: anchors 0 to 1 in a
    // 400 wide parent with sizeDelta -20 give 380.
    return (anchorMax - anchorMin) * ps + sizeDelta;
}

void Element::SetSize(Vec2 size) {
    // Solves the formula in Size for sizeDelta, so the result holds for the parent's present size;
    // with stretched anchors it changes when the parent does.
    sizeDelta = size - (anchorMax - anchorMin) * ParentSize();
}

Rect Element::GetRect() const {
    Vec2 s = Size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 Element::PivotInParent() const {
    if (!parent_) return {0, 0};
    Rect pr = parent_->GetRect();
    Vec2 ps{pr.width, pr.height};
    // With the anchors apart, the pivot picks the reference point between them. In a 400 wide
    // parent with pivot 0.5, both anchors at 1 and position -10 give -200 + 400 - 10 = 190.
    Vec2 anchorRef{Lerp(anchorMin.x, anchorMax.x, pivot.x), Lerp(anchorMin.y, anchorMax.y, pivot.y)};
    return Vec2{pr.x, pr.y} + anchorRef * ps + anchoredPosition;
}

Vec2 Element::PointToRoot(Vec2 local) const {
    Vec2 p = local;
    // The loop stops before the root, so the root's own localScale is not applied; RootToPoint and
    // RootScale leave it out too.
    for (const Element* e = this; e->parent_; e = e->parent_) {
        p = Vec2{p.x * e->localScale.x, p.y * e->localScale.y} + e->PivotInParent();
    }
    return p;
}

Vec2 Element::RootToPoint(Vec2 rootPoint) const {
    if (!parent_) return rootPoint;
    Vec2 inParent = parent_->RootToPoint(rootPoint);
    Vec2 d = inParent - PivotInParent();
    // A scale of 0 flattens the axis and has no inverse, so that coordinate becomes 0 instead of a
    // division by zero.
    return {localScale.x != 0 ? d.x / localScale.x : 0, localScale.y != 0 ? d.y / localScale.y : 0};
}

Vec2 Element::RootScale() const {
    Vec2 s{1, 1};
    for (const Element* e = this; e->parent_; e = e->parent_)
        s = s * Vec2{e->localScale.x, e->localScale.y};
    return s;
}

Rect Element::RootRect() const {
    Rect r = GetRect();
    Vec2 a = PointToRoot({r.x, r.y});
    Vec2 b = PointToRoot({r.XMax(), r.YMax()});
    // A negative scale swaps the mapped corners, so the smaller one is picked and the size made
    // positive.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Vec3 Element::WorldPosition() const {
    SceneHost* host = Host();
    Vec2 root = PointToRoot({0, 0});
    if (!host) return {root.x, root.y, 0};
    Vec2 w = host->RootToWorld(root);
    return {w.x, w.y, 0};
}

void Element::SetWorldPosition(Vec3 world) {
    SceneHost* host = Host();
    // A root, or an element in a tree without a host, keeps its position.
    if (!parent_ || !host) return;
    Vec2 root = host->WorldToRoot({world.x, world.y});
    Vec2 inParent = parent_->RootToPoint(root);
    Vec2 current = PivotInParent();
    // The shift is measured in the parent's space, the same units as anchoredPosition, so the
    // element's own scale plays no part.
    anchoredPosition = anchoredPosition + (inParent - current);
}

ImagePart& Element::AddImage() {
    // A second call returns the existing part with its settings intact; the other Add methods for
    // parts do the same.
    if (!image_) image_ = std::make_unique<ImagePart>();
    return *image_;
}
TextPart& Element::AddText() {
    if (!text_) text_ = std::make_unique<TextPart>();
    return *text_;
}
ButtonPart& Element::AddButton() {
    if (!button_) button_ = std::make_unique<ButtonPart>();
    return *button_;
}
GridLayoutPart& Element::AddGrid() {
    if (!grid_) grid_ = std::make_unique<GridLayoutPart>();
    return *grid_;
}
CanvasScalerPart& Element::AddCanvasScaler() {
    if (!scaler_) scaler_ = std::make_unique<CanvasScalerPart>();
    return *scaler_;
}

RowLayoutPart& Element::AddRow() {
    if (!row_) row_ = std::make_unique<RowLayoutPart>();
    return *row_;
}

bool Element::IsRaycastTarget() const {
    // A button makes the element a target even when its image and text have raycastTarget off.
    return (image_ && image_->raycastTarget) || (text_ && text_->raycastTarget) || button_;
}

void Element::AttachComponent(std::unique_ptr<Component> c) {
    SceneHost* host = Host();
    // The links are set and the component stored before the host hears of it, so it can already
    // reach its element and siblings. The host is looked up once, here.
    c->element_ = this;
    c->siblings_ = &components_;
    c->host_ = host;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (host) host->ComponentAdded(*raw);
}

void Element::ApplyGrid() {
    const GridLayoutPart& g = *grid_;
    std::vector<Element*> items;
    // Inactive children take no cell, so the others close up.
    for (auto& c : children_)
        if (c->active_) items.push_back(c.get());
    Vec2 size = Size();
    float innerW = size.x - static_cast<float>(g.padding.left + g.padding.right);
    int cols = g.columnCount;
    if (g.rowCount > 0) {
        int active = static_cast<int>(items.size());
        // A row count wins over columnCount, and the division rounds up: 7 items in 3 rows need 3
        // columns.
        cols = std::max(1, (active + g.rowCount - 1) / g.rowCount);
    } else if (cols <= 0) {
        // As many columns as fit, the same way the usual UI grid counts them (with a small tolerance).
        cols = std::max(
            1, static_cast<int>(std::floor((innerW + g.spacing.x + 0.001f) / (g.cellSize.x + g.spacing.x))));
    }
    int n = static_cast<int>(items.size());
    // The block is only as wide as the columns in use, so 2 items in a 5 column grid are centred
    // as a pair.
    int usedCols = std::max(1, std::min(cols, n));
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    float blockW = usedCols * g.cellSize.x + (usedCols - 1) * g.spacing.x;
    float blockH = rows * g.cellSize.y + std::max(0, rows - 1) * g.spacing.y;
    if (g.fitHeight) {
        float h = blockH + static_cast<float>(g.padding.top + g.padding.bottom);
        // The height must be settled before startY, since centring below reads the new size.
        SetSize({size.x, h});
        size = Size();
    }
    float startX = static_cast<float>(g.padding.left);
    if (g.align != GridAlign::UpperLeft) startX += (innerW - blockW) * 0.5f;
    float startY = static_cast<float>(g.padding.top); // from the top edge
    if (g.align == GridAlign::MiddleCenter)
        startY += (size.y - static_cast<float>(g.padding.top + g.padding.bottom) - blockH) * 0.5f;
    for (int i = 0; i < n; ++i) {
        Element& e = *items[static_cast<size_t>(i)];
        int col = i % cols, row = i / cols;
        // Anchoring to the parent's upper-left corner makes downward offsets negative. With 100
        // unit cells, spacing 10, no padding, 3 columns and pivot 0.5, item 4 of an upper-left
        // grid lands at (160, -160).
        e.anchorMin = e.anchorMax = {0, 1};
        e.sizeDelta = g.cellSize;
        float left = startX + col * (g.cellSize.x + g.spacing.x);
        float top = startY + row * (g.cellSize.y + g.spacing.y);
        // The pivot point, measured from the parent's upper-left corner.
        e.anchoredPosition = {left + e.pivot.x * g.cellSize.x, -(top + (1 - e.pivot.y) * g.cellSize.y)};
    }
}

void Element::ApplyRow() {
    std::vector<Element*> items;
    for (auto& c : children_)
        if (c->active_) items.push_back(c.get());
    const size_t n = items.size();
    // With no limit, everything goes in one row; the minimum of 1 keeps the division below valid
    // when there are no items.
    const size_t perRow = row_->maxPerRow > 0 ? static_cast<size_t>(row_->maxPerRow) : std::max<size_t>(n, 1);
    const size_t rows = n == 0 ? 0 : (n + perRow - 1) / perRow;
    // The first item's height sets the distance between all rows.
    const float rowHeight = n == 0 ? 0 : items[0]->Size().y;
    for (size_t r = 0; r < rows; ++r) {
        const size_t begin = r * perRow, end = std::min(n, begin + perRow);
        float total = 0;
        for (size_t i = begin; i < end; ++i)
            total += items[i]->Size().x;
        // Each row here holds at least one item, so the unsigned subtraction cannot wrap.
        total += row_->spacing * static_cast<float>(end - begin - 1);
        float x = -total * 0.5f;
        // Rows are spread evenly about the centre, the first on top: two rows of height 40 with
        // spacing 10 sit at 25 and -25.
        const float y = rows == 1 ? 0
                                  : ((static_cast<float>(rows) - 1) * 0.5f - static_cast<float>(r)) *
                                        (rowHeight + row_->spacing);
        for (size_t i = begin; i < end; ++i) {
            Element& c = *items[i];
            Vec2 s = c.Size();
            c.anchorMin = c.anchorMax = {0.5f, 0.5f};
            // x is the item's left edge. Widths 100 and 50 with spacing 10 start at -80, which
            // puts centred pivots at -30 and 55.
            c.anchoredPosition = {x + c.pivot.x * s.x, y};
            x += s.x + row_->spacing;
        }
    }
}

void Element::LayoutTree() {
    if (!active_) return;
    if (grid_) ApplyGrid();
    // Running after the grid, a row on the same element overrides the positions the grid gave but
    // keeps its cell sizes.
    if (row_) ApplyRow();
    for (auto& c : children_)
        c->LayoutTree();
}

} // namespace sw
