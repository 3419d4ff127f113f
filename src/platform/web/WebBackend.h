#pragma once
// The browser backend: the page's canvas with a WebGL 1 context, the viewport as the screen (CSS
// pixels times the device pixel ratio, capped at 2 so that a 3x phone keeps 60 fps), the safe area
// from CSS env(safe-area-inset-*), touch and mouse as the engine's one pointer, keys, WebAudio
// sound, and web addresses opened in a new tab.
//
// A resize or a rotation is measured again (window resize and orientationchange, or the page's call of
// sw_resized): the backing store takes the new size and the engine the new screen, whose layouts
// follow in the next frame.

#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebGlRenderer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw {

class WebBackend : public Backend {
  public:
    static constexpr const char* kCanvas = "#canvas";
    static constexpr float kMaxPixelRatio = 3; // the page steps it down when frames come slowly

    // Sizes the canvas to the viewport and makes the WebGL context. Null with one line in error when
    // the browser gives no WebGL.
    static std::unique_ptr<WebBackend> Create(std::string& error);
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // The screen the engine is made with: the canvas's drawing buffer and the safe area in it.
    const ScreenInfo& Screen() const { return screen_; }
    // Starts delivering pointer input and keys to the engine (once it exists).
    void Attach(Engine& engine);
    // Measures the canvas again; on a change, resizes the backing store and hands the engine the new
    // screen. True when something changed.
    bool FollowScreen();

    // Typed text and the editing keys (platform/Input.h). Set by the application.
    std::function<void(const KeyInput& key)> onKey;

    AudioOutput* Audio() override { return &audio_; }
    void Render(Engine& engine) override;
    // Draws the frame again and writes the drawing buffer to a PNG in the browser's file system.
    bool Screenshot(Engine& engine, const std::string& path, std::string& error) override;
    // http and https addresses only, in a new tab without access back to the game.
    bool OpenUrl(const std::string& url) override;
    // The Web Share API, else the clipboard and a download.
    Shared ShareCard(const std::vector<std::uint8_t>& png, const std::string& text,
                     const std::string& fileName) override;
    std::optional<Shared> ShareOutcome() override;

    const WebGlRenderer& Renderer() const { return *renderer_; }
    // Frames the engine asked to render, and those that differed from the last and were drawn.
    long Frames() const { return frames_; }
    long FramesDrawn() const { return framesDrawn_; }
    // CSS pixels per screen pixel (the inverse of the pixel ratio in use).
    float CssPerPixel() const;
    // The engine's screen pixel (from the bottom-left) for a point on the canvas in CSS pixels.
    Vec2 CssToScreen(float x, float y) const;

    // Called by the page's event handlers (static trampolines).
    void Pointer(PointerPhase phase, float cssX, float cssY);
    bool HandleTouch(int type, const void* event);
    void Wheel(float cssX, float cssY, float notches);

  private:
    WebBackend() = default;
    static ScreenInfo Measure();

    ScreenInfo screen_;
    int context_ = 0; // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    std::unique_ptr<WebGlRenderer> renderer_;
    WebAudio audio_;
    Engine* engine_ = nullptr;
    long frames_ = 0, framesDrawn_ = 0;
    bool pressed_ = false;       // the mouse button is down
    std::optional<long> finger_; // the touch that is the pointer, while one is down
    std::string shareName_;      // the card being shared, until its outcome is taken
};

} // namespace sw
