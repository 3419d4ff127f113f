#pragma once
// The engine: the scene tree, the frame loop and the services every component reaches it through.
//
// One frame, always in this order:
//   1. advance the clock (frame time = real dt x time scale; game time += frame time)
//   1b. after a screen change (SetScreen): the screen listeners lay the scene out again
//   2. first-frame hooks of components created since the last frame, in creation order
//   3. deliver queued pointer input (taps, drags), hit-tested against the current layout
//   4. resume routines, in start order
//   5. lay out (the before-layout listeners, then grid layouts)
//   6. draw (the backend)
//   7. end-of-frame work: listeners, then the data folder's commit (platform/Store) of
//      whatever the frame changed, as one moment
// Creation hooks run when components are created, all before the first frame of any of them.
//
// The stage: the game is laid out for a portrait screen. On a screen wider than 3 : 4 (a desktop
// window, a browser tab, a tablet or phone turned sideways) the stage is the widest 3 : 4 column of
// the full height, centred; elsewhere it is the whole screen. The canvas, the camera and every
// coordinate below belong to the stage; screen pixels stay the whole screen's, as input and the
// renderers see them.

#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Element.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/RoutineRunner.h"
#include "platform/SceneHost.h"
#include "platform/Sound.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class Store;

class Engine final : public SceneHost {
  public:
    Engine(Backend& backend, ScreenInfo screen, std::optional<std::uint64_t> seed = std::nullopt);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The root canvas (720 x 1280 reference, match width by default).
    Element& Root() { return *root_; }
    Element* Find(const std::string& name) { return root_->Find(name); }

    Clock& GetClock() { return clock_; }
    Log& GetLog() { return log_; }
    Random& GetRandom() { return random_; }
    Preferences& Prefs() { return prefs_; }
    SoundSystem& Sound() { return sound_; }
    RoutineRunner& Routines() override { return routines_; }
    Backend& GetBackend() { return *backend_; }
    // The whole screen, as the backend and the renderers see it.
    const ScreenInfo& Screen() const { return screen_; }
    // The stage as a screen of its own: its size and the part of the safe area inside it, in its own
    // pixels from its bottom-left. What the layout components fit the canvas to.
    const ScreenInfo& Stage() const { return stage_; }
    // The stage inside the screen, in screen pixels from the bottom-left.
    Rect StageRect() const { return stageRect_; }
    // The screen changes (a rotation, a resized window): the stage follows at once, the screen
    // listeners run at the start of the next frame.
    void SetScreen(const ScreenInfo& screen);
    void OnScreenChanged(std::function<void()> f) { screenListeners_.push_back(std::move(f)); }
    // Held: frames only lay out, draw and run the end-of-frame work; game time, first-frame hooks,
    // input (dropped) and routines wait until the hold ends, so everything resumes where it stood.
    void SetHeld(bool held);
    bool Held() const { return held_; }
    // The player asked for less motion: decorative motion (pops, pulses, coin flights) jumps to its
    // end instead of moving, while every routine keeps its duration, so timings and results stay.
    void SetReducedMotion(bool reduced) { reducedMotion_ = reduced; }
    bool ReducedMotion() const { return reducedMotion_; }
    // The player's comfort choices of look (contrast): how the renderers draw, not what happens.
    Look& GetLook() { return look_; }
    const Look& GetLook() const { return look_; }
    // Called before every layout of a frame (step 5), after the routines changed what they change.
    void OnBeforeLayout(std::function<void()> f) { beforeLayout_.push_back(std::move(f)); }
    void RunBeforeLayout();
    // The widest portrait column of a screen (see the stage, above), in its pixels.
    static Rect StageOf(int width, int height);

    // Runs the creation hooks of every component not yet created. Called once the scene is built;
    // components added afterwards are created at once.
    void CreateComponents();
    void RunFrame(float realDt);
    void QueuePointer(PointerEvent e) { input_.push_back(e); }
    // Application pause (true) or resume (false): pause hooks of every component, then listeners.
    void Pause(bool paused);
    // End-of-frame and pause listeners (the preferences flush, a pending save).
    void OnEndOfFrame(std::function<void()> f) { endOfFrame_.push_back(std::move(f)); }
    void OnPauseListener(std::function<void(bool)> f) { pauseListeners_.push_back(std::move(f)); }
    // The app is being closed: flushes what the platform holds. False when the
    // data folder's store could not write it (the reason is in the log).
    bool Quit();
    // The player asked the app to close (its own quit button); the shell's loop ends and calls Quit.
    void AskToQuit() { quitAsked_ = true; }
    bool QuitAsked() const { return quitAsked_; }

    // The data folder's store, made by the first call (which names every file it keeps there, see
    // Store); one per engine. A later call returns it, its files joining the store's.
    Store& AttachStore(const std::string& folder, const std::vector<std::string>& files);
    Store* GetStore() { return store_.get(); }

    // --- Coordinates --------------------------------------------------------------
    float CanvasScaleFactor() const;
    Vec2 CanvasSize() const override; // the root's size in canvas units
    Vec2 RootToScreen(Vec2 root) const;
    Vec2 ScreenToRoot(Vec2 screen) const;
    // The orthographic camera: 10 world units over the screen's height, origin at its centre.
    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 RootToWorld(Vec2 root) const override { return ScreenToWorld(RootToScreen(root)); }
    Vec2 WorldToRoot(Vec2 world) const override { return ScreenToRoot(WorldToScreen(world)); }
    Rect ScreenRect(const Element& e) const; // the element's rect in screen pixels

    // Topmost active element under the screen point that catches pointers, or null.
    Element* HitTest(Vec2 screen);
    // Name of the button whose click the last pointer release delivered, or empty.
    const std::string& LastClick() const { return lastClick_; }
    void ClearLastClick() { lastClick_.clear(); }

    // Called by Element when a component is attached.
    void ComponentAdded(Component& c) override;
    Engine& HostEngine() override { return *this; }

  private:
    bool quitAsked_ = false;
    void DeliverInput();
    void HandlePointer(const PointerEvent& e);
    void HitTestTree(Element& e, Vec2 rootPoint, Element*& best);

    Backend* backend_;
    ScreenInfo screen_;
    ScreenInfo stage_;
    Rect stageRect_;
    bool screenChanged_ = false;
    bool held_ = false;
    bool reducedMotion_ = false;
    std::vector<std::function<void()>> screenListeners_;
    std::vector<std::function<void()>> beforeLayout_;
    Look look_;
    Log log_;
    Clock clock_;
    RoutineRunner routines_;
    SoundSystem sound_;
    Preferences prefs_;
    Random random_;
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> pendingStart_;
    bool componentsCreated_ = false;
    std::deque<PointerEvent> input_;
    std::vector<std::function<void()>> endOfFrame_;
    std::vector<std::function<void(bool)>> pauseListeners_;

    // Pointer state between events.
    Element* pressed_ = nullptr; // the button the pointer went down on
    Element* dragElement_ = nullptr;
    DragHandler* drag_ = nullptr;
    Vec2 downPos_{};
    Vec2 lastPos_{}; // where the pointer last was while down
    bool tapCancelled_ = false;
    std::string lastClick_;

    bool FlushStore();
    bool storeFailing_ = false;     // the log has told of a failing store
    std::shared_ptr<Store> store_;  // outlives the components, whose last changes it writes
    std::unique_ptr<Element> root_; // last, so components die while the services still exist
};

} // namespace sw
