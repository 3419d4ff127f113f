#include "platform/Engine.h"

#include <cmath>

namespace sw {

namespace {
// A pointer that moves this far (pixels) on a scrolling handler is a scroll, not a tap.
constexpr float kTapSlop = 24;
} // namespace

Engine::Engine(Backend& backend, ScreenInfo screen, std::optional<std::uint64_t> seed)
    : backend_(&backend), screen_(screen), routines_([this](const char* what) { log_.Write(what); }),
      random_(seed), root_(std::make_unique<Element>("canvas")) {
    root_->engine_ = this;
    root_->AddCanvasScaler();
    sound_.SetOutput(backend.Audio());
}

Engine::~Engine() {
    root_.reset();
}

void Engine::ComponentAdded(Component& c) {
    if (componentsCreated_) {
        c.created_ = true;
        c.OnCreate();
        pendingStart_.push_back(&c);
    } else {
        pendingCreate_.push_back(&c);
    }
}

void Engine::CreateComponents() {
    componentsCreated_ = true;
    // Creation hooks may add components; those are created at once by ComponentAdded.
    std::vector<Component*> list;
    list.swap(pendingCreate_);
    for (Component* c : list) {
        c->created_ = true;
        c->OnCreate();
        pendingStart_.push_back(c);
    }
}

void Engine::RunFrame(float realDt) {
    if (!componentsCreated_) CreateComponents();
    // 1. Clock.
    clock_.frame++;
    clock_.unscaledFrameTime = realDt;
    clock_.unscaledTime += realDt;
    clock_.frameTime = realDt * clock_.timeScale;
    clock_.gameTime += clock_.frameTime;
    routines_.SetCurrent(clock_.frame, clock_.gameTime);
    sound_.SetFrame(clock_.frame);

    // 2. First-frame hooks.
    std::vector<Component*> starting;
    starting.swap(pendingStart_);
    for (Component* c : starting) {
        c->started_ = true;
        c->OnFirstFrame();
    }

    // 3. Input.
    DeliverInput();

    // 4. Routines.
    routines_.ResumeAll(clock_.frame, clock_.gameTime);

    // 5. Layout, 6. draw.
    root_->LayoutTree();
    backend_->Render(*this);

    // 7. End of frame.
    for (auto& f : endOfFrame_)
        f();
}

void Engine::Pause(bool paused) {
    std::vector<Component*> all;
    std::function<void(Element&)> walk = [&](Element& e) {
        for (auto& c : e.Components())
            all.push_back(c.get());
        for (int i = 0; i < e.ChildCount(); ++i)
            walk(e.Child(i));
    };
    walk(*root_);
    for (Component* c : all)
        if (c->created_) c->OnPause(paused);
    for (auto& f : pauseListeners_)
        f(paused);
}

void Engine::Quit() {
    for (auto& f : pauseListeners_)
        f(true);
}

float Engine::CanvasScaleFactor() const {
    const CanvasScalerPart* s = root_->CanvasScaler();
    if (!s || screen_.width <= 0 || screen_.height <= 0) return 1;
    // Logarithmic blend between following the width and following the height.
    float lw = std::log2(static_cast<float>(screen_.width) / s->referenceResolution.x);
    float lh = std::log2(static_cast<float>(screen_.height) / s->referenceResolution.y);
    return std::exp2(Lerp(lw, lh, s->match));
}

Vec2 Engine::CanvasSize() const {
    float f = CanvasScaleFactor();
    return {static_cast<float>(screen_.width) / f, static_cast<float>(screen_.height) / f};
}

Vec2 Engine::RootToScreen(Vec2 root) const {
    float f = CanvasScaleFactor();
    return {root.x * f + screen_.width * 0.5f, root.y * f + screen_.height * 0.5f};
}

Vec2 Engine::ScreenToRoot(Vec2 screen) const {
    float f = CanvasScaleFactor();
    return {(screen.x - screen_.width * 0.5f) / f, (screen.y - screen_.height * 0.5f) / f};
}

Vec2 Engine::ScreenToWorld(Vec2 s) const {
    float k = 10.0f / static_cast<float>(screen_.height);
    return {(s.x - screen_.width * 0.5f) * k, (s.y - screen_.height * 0.5f) * k};
}

Vec2 Engine::WorldToScreen(Vec2 w) const {
    float k = static_cast<float>(screen_.height) / 10.0f;
    return {w.x * k + screen_.width * 0.5f, w.y * k + screen_.height * 0.5f};
}

Rect Engine::ScreenRect(const Element& e) const {
    Rect r = e.RootRect();
    Vec2 a = RootToScreen({r.x, r.y});
    Vec2 b = RootToScreen({r.XMax(), r.YMax()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

void Engine::HitTestTree(Element& e, Vec2 rootPoint, Element*& best) {
    if (!e.ActiveSelf()) return;
    Rect r = e.RootRect();
    bool inside = r.width > 0 && r.height > 0 && r.Contains(rootPoint);
    if (inside && e.IsRaycastTarget()) best = &e;
    if (e.clipChildren && !inside) return;
    // Later children are drawn on top, so a later hit replaces an earlier one.
    for (int i = 0; i < e.ChildCount(); ++i)
        HitTestTree(e.Child(i), rootPoint, best);
}

Element* Engine::HitTest(Vec2 screen) {
    root_->LayoutTree();
    Element* best = nullptr;
    Vec2 p = ScreenToRoot(screen);
    for (int i = 0; i < root_->ChildCount(); ++i)
        HitTestTree(root_->Child(i), p, best);
    return best;
}

namespace {
Element* ButtonOf(Element* e) {
    for (; e; e = e->Parent())
        if (e->Button()) return e;
    return nullptr;
}
std::pair<Element*, DragHandler*> DragHandlerOf(Element* e) {
    for (; e; e = e->Parent())
        for (auto& c : e->Components())
            if (auto* d = dynamic_cast<DragHandler*>(c.get())) return {e, d};
    return {nullptr, nullptr};
}
} // namespace

void Engine::DeliverInput() {
    while (!input_.empty()) {
        PointerEvent e = input_.front();
        input_.pop_front();
        HandlePointer(e);
    }
}

void Engine::HandlePointer(const PointerEvent& e) {
    switch (e.phase) {
    case PointerPhase::Down: {
        Element* hit = HitTest(e.screen);
        pressed_ = ButtonOf(hit);
        auto [de, dh] = DragHandlerOf(hit);
        dragElement_ = de;
        drag_ = dh;
        downPos_ = e.screen;
        tapCancelled_ = false;
        if (drag_) drag_->OnBeginDrag(e.screen);
        break;
    }
    case PointerPhase::Move:
        if (drag_) {
            drag_->OnDrag(e.screen);
            if (drag_->CancelsTaps() && (e.screen - downPos_).Length() > kTapSlop) tapCancelled_ = true;
        }
        break;
    case PointerPhase::Up: {
        if (drag_) drag_->OnEndDrag(e.screen);
        Element* upOn = ButtonOf(HitTest(e.screen));
        Element* target = pressed_;
        pressed_ = nullptr;
        drag_ = nullptr;
        dragElement_ = nullptr;
        if (!target || tapCancelled_ || upOn != target) break;
        ButtonPart* b = target->Button();
        if (!b || !b->interactable || !target->ActiveInHierarchy()) break;
        lastClick_ = target->Name();
        // A copy keeps the handler alive even if the click replaces it.
        auto onClick = b->onClick;
        if (onClick) onClick();
        break;
    }
    }
}

// --- Component ----------------------------------------------------------------

Component::~Component() {
    StopAllRoutines();
}

Engine& Component::GetEngine() const {
    return *element_->GetEngine();
}

RoutineId Component::StartRoutine(Routine r) {
    return GetEngine().Routines().Start(std::move(r), this);
}

void Component::StopRoutine(RoutineId id) {
    GetEngine().Routines().Stop(id);
}

void Component::StopAllRoutines() {
    if (element_)
        if (Engine* e = element_->GetEngine()) e->Routines().StopAllOf(this);
}

} // namespace sw
