#pragma once
// The real window: an SDL window shaped like the device's screen, its renderer (vsync), the event
// pump turning mouse and touch into the engine's one pointer, keyboard letters, and SDL_mixer sound.
//
// The engine works in the device's screen pixels (--screen); the window shows them divided by the
// window scale so that a phone-sized screen fits the desktop. The window can be resized: the screen
// becomes the window's new shape at the same scale, and the game lays itself out again.

#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlOffscreen.h"
#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw {

class SdlBackend : public Backend {
  public:
    // Opens the window. windowScale: screen pixels per window point; 0 or less fits the desktop's
    // usable area (never enlarging). fontDir: the asset folder's fonts. Null with one line in error
    // when no window or renderer can be made.
    static std::unique_ptr<SdlBackend> Create(ScreenInfo screen, float windowScale, std::string fontDir,
                                              std::string& error);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Typed text and the editing keys (platform/Input.h). Set by the application.
    std::function<void(const KeyInput& key)> onKey;

    // Handles the waiting events: pointer input is queued on the engine, the app going to the
    // background pauses it. False once the window was closed or the app asked to quit.
    bool PumpEvents(Engine& engine);

    AudioOutput* Audio() override { return &audio_; }
    void Render(Engine& engine) override; // draws and presents (waits for vsync where available)
    // The offscreen renderer's picture of the same scene: what the window shows.
    bool Screenshot(Engine& engine, const std::string& path, std::string& error) override;
    // http and https addresses only, handed to the desktop (no shell involved).
    bool OpenUrl(const std::string& url) override;
    bool CopyText(const std::string& text) override; // SDL's clipboard

    void SetTitle(const std::string& title); // the app's name, for the desktop's window list
    float WindowScale() const { return windowScale_; }
    SDL_Window* Window() const { return window_; }
    const SdlRenderer& Renderer() const { return *renderer_; }

    // The engine's screen pixel (from the bottom-left) for a window point (from the top-left).
    Vec2 WindowToScreen(float x, float y) const;

  private:
    SdlBackend() = default;
    void Flush(Engine& engine); // hands startup notes to the engine's log
    void Pointer(Engine& engine, PointerPhase phase, Vec2 screen);
    // The window was resized (window points): the engine gets the new screen.
    void Resized(Engine& engine, int windowW, int windowH);

    ScreenInfo screen_;
    float windowScale_ = 1;
    std::string fontDir_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlOffscreen> offscreen_;
    SdlAudio audio_;
    std::vector<std::string> notes_;
    bool pressed_ = false;               // the pointer is down
    std::optional<SDL_FingerID> finger_; // the finger that is the pointer, while one is down
};

} // namespace sw
