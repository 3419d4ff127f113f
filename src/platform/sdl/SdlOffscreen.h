#pragma once
// The offscreen renderer: SDL's software renderer on a surface of the screen's size, with no window
// and no video driver. It draws exactly what the window draws, for screenshots and benchmarks.

#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace sw {

class Engine;

class SdlOffscreen {
  public:
    // fontDir: the asset folder's fonts. takesUploadRects: false when a window renderer also draws
    // the same textures and owns their dirty rectangles (changed textures are then uploaded whole).
    explicit SdlOffscreen(std::string fontDir, bool takesUploadRects = true,
                          std::string fallbackFontDir = SdlText::kSystemFontDir);
    ~SdlOffscreen();
    SdlOffscreen(const SdlOffscreen&) = delete;
    SdlOffscreen& operator=(const SdlOffscreen&) = delete;

    // Draws the engine's current scene into the surface (repainting only what changed since the
    // previous call). False with a reason when no surface or renderer could be made.
    bool Render(Engine& engine, std::string& error);
    // Render, then write the surface as an RGBA PNG (atomically).
    bool RenderToPng(Engine& engine, const std::string& path, std::string& error);

    // The next Render repaints everything (benchmarks compare with the repaint of changes only).
    void Invalidate() {
        if (renderer_) renderer_->Invalidate();
    }

    // The last drawn frame, ARGB8888, top row first; null before the first Render.
    const SDL_Surface* Surface() const { return surface_; }
    const SdlRenderer* Renderer() const { return renderer_.get(); }

  private:
    bool Ensure(int width, int height, std::string& error);

    std::string fontDir_;
    bool takesUploadRects_;
    std::string fallbackFontDir_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

// A screenshot through one offscreen renderer kept for the process, fonts from fontDir.
// Fits HeadlessBackend::SetScreenshotRenderer with the font folder bound.
bool RenderToPng(Engine& engine, const std::string& path, std::string& error,
                 const std::string& fontDir = "");

} // namespace sw
