#pragma once
// A node of the scene: a named rectangle with optional parts, children and components.
//
// Rectangle model (all in canvas units, y up):
//   size          = (anchorMax - anchorMin) * parent size + sizeDelta
//   pivot point   = parent lower-left + lerp(anchorMin, anchorMax, pivot) * parent size + anchoredPosition
//   own rect      = (-pivot * size, size), relative to the pivot point
//   offsetMin/Max = the lower-left / upper-right corners relative to the anchor corners
// The root has no parent; its size is the screen divided by the canvas scale factor.

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Parts.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace sw {

class Engine;
class SceneHost;

class Element {
  public:
    explicit Element(std::string name);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& Name() const { return name_; }

    // --- Tree ---------------------------------------------------------------
    Element& AddChild(std::string name);
    Element* Parent() const { return parent_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Element& Child(int i) const { return *children_.at(static_cast<size_t>(i)); }
    Element* Find(const std::string& name); // depth-first, this element included
    Engine* GetEngine() const;
    SceneHost* Host() const; // the root's host; null on a tree without one

    // --- Active flags ---------------------------------------------------------
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active) { active_ = active; }

    // --- Rectangle ------------------------------------------------------------
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec3 localScale{1, 1, 1};
    bool clipChildren = false; // children outside the rect are neither drawn nor hit (a scroll view)

    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 v); // keeps the upper-right corner where it is
    void SetOffsetMax(Vec2 v); // keeps the lower-left corner where it is
    void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min, anchorMax = max; }
    void Stretch(); // anchors over the whole parent, no offsets
    // Sets the size while keeping the anchors (sizeDelta absorbs the difference).
    void SetSize(Vec2 size);
    Vec2 Size() const;
    Rect GetRect() const; // own rect, relative to the pivot point
    Vec2 ParentSize() const;

    // Root canvas space: the root's pivot (screen centre) is the origin; scales of parents applied.
    Vec2 PointToRoot(Vec2 local) const;
    Vec2 RootToPoint(Vec2 rootPoint) const;
    Rect RootRect() const;  // own rect mapped to root space
    Vec2 RootScale() const; // product of local scales up to the root

    // World space: the camera's, 10 units over the screen's height, origin at the screen centre.
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 world);

    // --- Parts ----------------------------------------------------------------
    ImagePart& AddImage();
    TextPart& AddText();
    ButtonPart& AddButton();
    GridLayoutPart& AddGrid();
    CanvasScalerPart& AddCanvasScaler();
    RowLayoutPart& AddRow();
    ImagePart* Image() const { return image_.get(); }
    TextPart* Text() const { return text_.get(); }
    ButtonPart* Button() const { return button_.get(); }
    GridLayoutPart* Grid() const { return grid_.get(); }
    CanvasScalerPart* CanvasScaler() const { return scaler_.get(); }
    RowLayoutPart* Row() const { return row_.get(); }
    bool IsRaycastTarget() const;

    // --- Components -----------------------------------------------------------
    template <class T, class... Args> T& AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    const ComponentList& Components() const { return components_; }

    // Lays out grid children of this element and its active descendants.
    void LayoutTree();

  private:
    friend class Engine;
    void AttachComponent(std::unique_ptr<Component> c);
    Vec2 PivotInParent() const; // pivot point relative to the parent's pivot point
    void ApplyGrid();
    void ApplyRow();

    std::string name_;
    bool active_ = true;
    Element* parent_ = nullptr;
    SceneHost* host_ = nullptr; // set on the root by the engine
    std::vector<std::unique_ptr<Element>> children_;
    std::unique_ptr<ImagePart> image_;
    std::unique_ptr<TextPart> text_;
    std::unique_ptr<ButtonPart> button_;
    std::unique_ptr<GridLayoutPart> grid_;
    std::unique_ptr<CanvasScalerPart> scaler_;
    std::unique_ptr<RowLayoutPart> row_;
    ComponentList components_;
};

} // namespace sw

namespace sw {

template <class T, class... Args> T& Element::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AttachComponent(std::move(c));
    return ref;
}

template <class T> T* Element::GetComponent() const {
    return FindComponent<T>(components_);
}

} // namespace sw
