#include "platform/Engine.h"

#include "platform/Store.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {
// A pointer that moves this far (pixels) on a scrolling handler is a scroll, not a tap.
constexpr float kTapSlop = 24;
} // namespace

Engine::Engine(Backend& backend, ScreenInfo screen, std::optional<std::uint64_t> seed)
    : backend_(&backend), screen_(screen), routines_([this](const char* what) { log_.Write(what); }),
      random_(seed), root_(std::make_unique<Element>("canvas")) {
    SetScreen(screen);
    screenChanged_ = false; // the creation hooks lay out the first screen
    root_->host_ = this;
    root_->AddCanvasScaler();
    sound_.SetOutput(backend.Audio());
}

Engine::~Engine() {
    root_.reset();
}

Rect Engine::StageOf(int width, int height) {
    // 3 : 4 is the widest shape the portrait layout is made for (a tablet held upright).
    const int w = std::max(1, std::min(width, static_cast<int>(std::lround(height * 0.75))));
    return {static_cast<float>((width - w) / 2), 0, static_cast<float>(w), static_cast<float>(height)};
}

void Engine::SetScreen(const ScreenInfo& screen) {
    // Pointer positions not yet delivered (and the press in progress) were taken on the old screen:
    // they are carried over in proportion, so a tap made just before the browser changed its pixel
    // ratio still lands on what was under the finger.
    if (screen_.width > 0 && screen_.height > 0 &&
        (screen.width != screen_.width || screen.height != screen_.height)) {
        const float sx = static_cast<float>(screen.width) / static_cast<float>(screen_.width);
        const float sy = static_cast<float>(screen.height) / static_cast<float>(screen_.height);
        auto carry = [sx, sy](Vec2& p) { p = {p.x * sx, p.y * sy}; };
        for (PointerEvent& e : input_)
            carry(e.screen);
        carry(downPos_);
        carry(lastPos_);
    }
    screen_ = screen;
    stageRect_ = StageOf(screen.width, screen.height);
    stage_ = screen;
    stage_.width = static_cast<int>(stageRect_.width);
    // The safe area inside the stage, in the stage's pixels; none at all reads as the whole stage.
    const Rect& a = screen.safeArea;
    const float x0 = std::max(a.x, stageRect_.x), x1 = std::min(a.x + a.width, stageRect_.XMax());
    stage_.safeArea =
        x1 > x0 ? Rect{x0 - stageRect_.x, a.y, x1 - x0, a.height} : Rect{0, a.y, stageRect_.width, a.height};
    screenChanged_ = true;
}

void Engine::SetHeld(bool held) {
    if (held && !held_) {
        // The pointer is taken away: a stroke in progress ends as a lifted finger would end it.
        input_.clear();
        if (drag_) drag_->OnEndDrag(lastPos_);
        pressed_ = nullptr;
        drag_ = nullptr;
        dragElement_ = nullptr;
    }
    held_ = held;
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
    // 1. Clock. A held game's clock stands still.
    clock_.frame++;
    // A held frame lasts no time for what runs in it (the ad kit's countdown), though the run's own
    // time goes on.
    clock_.unscaledFrameTime = held_ ? 0 : realDt;
    clock_.unscaledTime += realDt;
    clock_.frameTime = held_ ? 0 : realDt * clock_.timeScale;
    clock_.gameTime += clock_.frameTime;
    routines_.SetCurrent(clock_.frame, clock_.gameTime);
    sound_.SetFrame(clock_.frame);

    // 1b. A changed screen: the scene is laid out again before anything reads its rectangles.
    if (screenChanged_) {
        screenChanged_ = false;
        for (auto& f : screenListeners_)
            f();
    }
    if (held_) {
        input_.clear();
        RunBeforeLayout();
        root_->LayoutTree();
        backend_->Render(*this);
        for (auto& f : endOfFrame_)
            f();
        return;
    }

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
    RunBeforeLayout();
    root_->LayoutTree();
    backend_->Render(*this);

    // 7. End of frame: what the frame changed goes to the disk as one commit.
    for (auto& f : endOfFrame_)
        f();
    if (store_) {
        store_->Commit();
        // A background commit that failed is told once in the log (the scene tells the player).
        if (store_->Failing() != storeFailing_) {
            storeFailing_ = !storeFailing_;
            log_.Write(storeFailing_
                           ? "store: writing the data folder failed (" + store_->FailureText() +
                                 "); progress stays in memory and is written again with the next change"
                           : "store: the data folder takes writes again; progress is saved");
        }
    }
}

void Engine::RunBeforeLayout() {
    for (auto& f : beforeLayout_)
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
    if (paused) FlushStore();
}

bool Engine::Quit() {
    for (auto& f : pauseListeners_)
        f(true);
    return FlushStore();
}

Store& Engine::AttachStore(const std::string& folder, const std::vector<std::string>& files) {
    if (!store_) {
        store_ = std::make_shared<Store>(folder, files);
        for (const std::string& line : store_->OpenLog())
            log_.Write(line);
    } else {
        for (const std::string& f : files)
            store_->AddFile(f);
    }
    return *store_;
}

bool Engine::FlushStore() {
    if (!store_) return true;
    const bool ok = store_->Flush();
    if (ok != !storeFailing_) {
        storeFailing_ = !ok;
        log_.Write(ok ? "store: the data folder takes writes again; progress is saved"
                      : "store: writing the data folder failed (" + store_->FailureText() +
                            "); it is tried again on the next change");
    }
    return ok;
}

float Engine::CanvasScaleFactor() const {
    const CanvasScalerPart* s = root_->CanvasScaler();
    if (!s || stage_.width <= 0 || stage_.height <= 0) return 1;
    // Logarithmic blend between following the width and following the height.
    float lw = std::log2(static_cast<float>(stage_.width) / s->referenceResolution.x);
    float lh = std::log2(static_cast<float>(stage_.height) / s->referenceResolution.y);
    return std::exp2(Lerp(lw, lh, s->match));
}

Vec2 Engine::CanvasSize() const {
    float f = CanvasScaleFactor();
    return {static_cast<float>(stage_.width) / f, static_cast<float>(stage_.height) / f};
}

namespace {
Vec2 Centre(const Rect& r) {
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}
} // namespace

Vec2 Engine::RootToScreen(Vec2 root) const {
    float f = CanvasScaleFactor();
    Vec2 c = Centre(stageRect_);
    return {root.x * f + c.x, root.y * f + c.y};
}

Vec2 Engine::ScreenToRoot(Vec2 screen) const {
    float f = CanvasScaleFactor();
    Vec2 c = Centre(stageRect_);
    return {(screen.x - c.x) / f, (screen.y - c.y) / f};
}

Vec2 Engine::ScreenToWorld(Vec2 s) const {
    float k = 10.0f / static_cast<float>(stage_.height);
    Vec2 c = Centre(stageRect_);
    return {(s.x - c.x) * k, (s.y - c.y) * k};
}

Vec2 Engine::WorldToScreen(Vec2 w) const {
    float k = static_cast<float>(stage_.height) / 10.0f;
    Vec2 c = Centre(stageRect_);
    return {w.x * k + c.x, w.y * k + c.y};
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
        lastPos_ = e.screen;
        tapCancelled_ = false;
        if (drag_) drag_->OnBeginDrag(e.screen);
        break;
    }
    case PointerPhase::Wheel: {
        auto [de, dh] = DragHandlerOf(HitTest(e.screen));
        (void)de;
        if (dh && !pressed_ && !drag_) dh->OnWheel(e.wheel);
        break;
    }
    case PointerPhase::Cancel:
        // The stroke or scroll in progress ends where the pointer last was; no button is clicked.
        if (drag_) drag_->OnEndDrag(lastPos_);
        pressed_ = nullptr;
        drag_ = nullptr;
        dragElement_ = nullptr;
        break;
    case PointerPhase::Move:
        lastPos_ = e.screen;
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

} // namespace sw
