/*
 * Runs the game's window on SDL: it opens the window and its renderer, feeds input to the engine
 * and shows the frames. Create builds the parts in order and returns null at the first one it
 * cannot do without. From then on PumpEvents queues pointer input on the engine and passes keys to
 * onKey, while Render draws and presents. Window points become engine pixels in WindowToScreen,
 * which relies on the screen size that Resized keeps current. Screenshots go through a separate
 * offscreen renderer.
 */
#include "platform/sdl/SdlBackend.h"

#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

namespace sw {

std::unique_ptr<SdlBackend> SdlBackend::Create(ScreenInfo screen, float windowScale, std::string fontDir,
                                               std::string& error) {
    if (screen.width <= 0 || screen.height <= 0) {
        error = "the screen size must be positive";
        return nullptr;
    }
    // A failed step below just returns: the destructor checks what was made and undoes that much.
    // The audio member opens the sound device here, before video starts.
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->screen_ = screen;
    b->fontDir_ = std::move(fontDir);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    b->videoStarted_ = true;

    if (!(windowScale > 0)) {
        // Fit the usable desktop with a small margin; never enlarge a small screen.
        SDL_Rect usable{0, 0, 0, 0};
        windowScale = 1;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // The tighter side decides. A 1080x2400 screen on a usable 1920x1040 gives max(0.59,
            // 2.43), so the scale is 2.43 and the window about 445x988.
            float fit = std::max(static_cast<float>(screen.width) / (usable.w * 0.95f),
                                 static_cast<float>(screen.height) / (usable.h * 0.95f));
            windowScale = std::max(1.0f, fit);
        }
    }
    b->windowScale_ = windowScale;
    int w = std::max(1, static_cast<int>(std::lround(screen.width / windowScale)));
    int h = std::max(1, static_cast<int>(std::lround(screen.height / windowScale)));

    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0"); // no touch events made up from the mouse
    b->window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!b->window_) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    b->sdlRenderer_ =
        SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!b->sdlRenderer_) {
        b->notes_.push_back(std::string("no accelerated renderer (") + SDL_GetError() +
                            "), drawing in software");
        b->sdlRenderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!b->sdlRenderer_) {
        error = std::string("no renderer: ") + SDL_GetError();
        return nullptr;
    }
    SdlRenderer::Options options;
    options.fontDir = b->fontDir_;
    b->renderer_ = std::make_unique<SdlRenderer>(b->sdlRenderer_, options);
    for (auto& note : b->audio_.TakeNotes())
        b->notes_.push_back(note);
    SDL_StartTextInput();
    return b;
}

// renderer_ goes before sdlRenderer_ because its textures belong to that SDL renderer; the window
// outlives its renderer, and the video subsystem goes last.
SdlBackend::~SdlBackend() {
    renderer_.reset();
    offscreen_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Runs at every pump and every draw, so a clip that fails to decode during play is logged soon
// after. Clearing the list keeps a note from being written twice.
void SdlBackend::Flush(Engine& engine) {
    for (auto& note : audio_.TakeNotes())
        notes_.push_back(note);
    for (auto& note : notes_)
        engine.GetLog().Write(note);
    notes_.clear();
}

void SdlBackend::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

// Uses the window's actual size, not windowScale_, since rounding can make the two differ
// slightly. With a 1000x2000 screen in a 500x1000 window, the point (100, 250) becomes (200,
// 1500): doubled, then y counted from the bottom.
Vec2 SdlBackend::WindowToScreen(float x, float y) const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    const float sx = static_cast<float>(screen_.width) / static_cast<float>(std::max(1, w));
    const float sy = static_cast<float>(screen_.height) / static_cast<float>(std::max(1, h));
    return {x * sx, static_cast<float>(screen_.height) - y * sy};
}

void SdlBackend::Resized(Engine& engine, int windowW, int windowH) {
    // The screen keeps its pixels per window point; the window's new shape is the new screen.
    ScreenInfo s = engine.Screen();
    s.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowW) * windowScale_)));
    s.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(windowH) * windowScale_)));
    // At scale 2 a 600x900 window makes a 1200x1800 screen. An unchanged size stops here, sparing
    // the engine a new layout.
    if (s.width == screen_.width && s.height == screen_.height) return;
    s.safeArea = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    screen_ = s;
    engine.SetScreen(s);
    renderer_->Invalidate();
}

// Lets the engine see only well-formed presses: one Down, then Moves, then one Up. pressed_ is
// shared by mouse and finger, so a second Down while one is held is dropped.
void SdlBackend::Pointer(Engine& engine, PointerPhase phase, Vec2 screen) {
    if (phase == PointerPhase::Down) {
        if (pressed_) return;
        pressed_ = true;
    } else if (!pressed_) {
        return; // moves without a press are not drags; a stray release ends nothing
    } else if (phase == PointerPhase::Up) {
        pressed_ = false;
    }
    engine.QueuePointer({phase, screen});
}

// Empties the whole queue even after a quit event, so the events behind it are still handled
// before false is returned.
bool SdlBackend::PumpEvents(Engine& engine) {
    Flush(engine);
    bool running = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            running = false;
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) renderer_->Invalidate();
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Resized(engine, ev.window.data1, ev.window.data2);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            engine.Pause(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            engine.Pause(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events; the mouse events SDL makes from them are skipped.
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && !finger_)
                Pointer(engine, PointerPhase::Down,
                        WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID && !finger_)
                Pointer(engine, PointerPhase::Move,
                        WindowToScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && !finger_)
                Pointer(engine, PointerPhase::Up,
                        WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down is the pointer until it lifts; others are ignored.
            int w = 1, h = 1;
            SDL_GetWindowSize(window_, &w, &h);
            // Finger positions come as fractions of the window, so 0.5 across a 500-point window
            // is 250.
            Vec2 at =
                WindowToScreen(ev.tfinger.x * static_cast<float>(w), ev.tfinger.y * static_cast<float>(h));
            if (ev.type == SDL_FINGERDOWN) {
                // A finger landing while the mouse button is held is not adopted, so its later
                // motion and release match nothing.
                if (finger_ || pressed_) break;
                finger_ = ev.tfinger.fingerId;
                Pointer(engine, PointerPhase::Down, at);
            } else if (finger_ && *finger_ == ev.tfinger.fingerId) {
                Pointer(engine, ev.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move, at);
                if (ev.type == SDL_FINGERUP) finger_.reset();
            }
            break;
        }
        case SDL_TEXTINPUT:
            // Typed characters come from text input, which already reflects the keyboard layout;
            // the key events below serve just the two editing keys.
            if (onKey) onKey({ev.text.text, Key::None});
            break;
        case SDL_MOUSEWHEEL: {
            // Wheel notches towards the user scroll the content up, as a finger dragging up would.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // SDL counts notches away from the user as positive, and the sign is turned on
            // queueing: -1 is queued as +1. A flipped wheel is first put back to the ordinary
            // direction. This bypasses Pointer, so scrolling leaves the press state alone.
            float notches = static_cast<float>(ev.wheel.y);
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            engine.QueuePointer({PointerPhase::Wheel,
                                 WindowToScreen(static_cast<float>(mx), static_cast<float>(my)), -notches});
            break;
        }
        case SDL_KEYDOWN:
            if (onKey && ev.key.keysym.sym == SDLK_BACKSPACE) onKey({"", Key::Backspace});
            if (onKey && ev.key.keysym.sym == SDLK_ESCAPE) onKey({"", Key::Escape});
            break;
        default:
            break;
        }
    }
    return running;
}

void SdlBackend::Render(Engine& engine) {
    Flush(engine);
    renderer_->Draw(engine);
    SDL_RenderPresent(sdlRenderer_);
}

bool SdlBackend::Screenshot(Engine& engine, const std::string& path, std::string& error) {
    // The window renderer owns the textures' dirty rectangles, so this one uploads changes whole.
    if (!offscreen_) offscreen_ = std::make_unique<SdlOffscreen>(fontDir_, false);
    return offscreen_->RenderToPng(engine, path, error);
}

bool SdlBackend::CopyText(const std::string& text) {
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool SdlBackend::OpenUrl(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("http://"))) return false;
    // Refuses spaces, control characters and DEL. The unsigned parameter matters: as a signed
    // char, UTF-8 bytes from 0x80 up would be negative and be refused as well.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x21 || c == 0x7F; }))
        return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

} // namespace sw
