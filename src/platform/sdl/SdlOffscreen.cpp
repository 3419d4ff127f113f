/*
 * Draws an engine's scene in memory with SDL's software renderer and can turn the result into a
 * PNG. Drawing goes through Ensure, which builds the surface, the SDL renderer on it and the
 * SdlRenderer on top, and keeps all three while the screen size stays the same. The PNG path
 * renders first, then converts the surface's pixels to a Texture, encodes that and writes the
 * file. Failures return false with a reason in error. The free function at the end shares one such
 * object per font folder, under a lock.
 */
#include "platform/sdl/SdlOffscreen.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"

#include <map>
#include <mutex>
#include <string_view>

namespace sw {

namespace {
// Screens larger than this are refused rather than allocating gigabytes.
constexpr int kMaxSide = 8192;
} // namespace

SdlOffscreen::SdlOffscreen(std::string fontDir, bool takesUploadRects, std::string fallbackFontDir)
    : fontDir_(std::move(fontDir)), takesUploadRects_(takesUploadRects),
      fallbackFontDir_(std::move(fallbackFontDir)) {}

SdlOffscreen::~SdlOffscreen() {
    renderer_.reset(); // its textures belong to the SDL renderer
    // The software renderer draws into surface_, so it has to go before the surface does.
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// Past the size check, a call ends with the whole chain built or with surface_ null, so after a
// failure the next call starts from scratch.
bool SdlOffscreen::Ensure(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "screen size " + std::to_string(width) + "x" + std::to_string(height) + " cannot be rendered";
        return false;
    }
    if (surface_ && surface_->w == width && surface_->h == height) return true;
    // A new size takes the chain down from the top, and the textures cached in renderer_ go with
    // it.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
    sdlRenderer_ = nullptr;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error = std::string("no offscreen surface: ") + SDL_GetError();
        return false;
    }
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdlRenderer_) {
        error = std::string("no software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface_);
        // Left set, surface_ would pass the size test on the next call and report success with no
        // renderer.
        surface_ = nullptr;
        return false;
    }
    SdlRenderer::Options options;
    options.fontDir = fontDir_;
    options.fallbackFontDir = fallbackFontDir_;
    options.retained = true;
    options.takesUploadRects = takesUploadRects_;
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, options);
    return true;
}

bool SdlOffscreen::Render(Engine& engine, std::string& error) {
    if (!Ensure(engine.Screen().width, engine.Screen().height, error)) return false;
    renderer_->Draw(engine);
    SDL_RenderPresent(sdlRenderer_); // the software renderer plays its queued commands here
    return true;
}

bool SdlOffscreen::RenderToPng(Engine& engine, const std::string& path, std::string& error) {
    if (!Render(engine, error)) return false;
    const int w = surface_->w, h = surface_->h;
    Texture image(w, h);
    std::uint8_t* out = image.MutableData();
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    for (int y = 0; y < h; ++y) {
        // Texture rows run bottom-up, the surface's top-down.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
        // In a picture 100 rows high, surface row 0 goes to Texture row 99.
        std::uint8_t* o = out + static_cast<size_t>(h - 1 - y) * w * 4;
        for (int x = 0; x < w; ++x, o += 4) {
            std::uint32_t p = row[x];
            // ARGB8888 is a 32-bit value with alpha in the top byte, so the shifts pick the right
            // channel on any byte order.
            o[0] = static_cast<std::uint8_t>(p >> 16);
            o[1] = static_cast<std::uint8_t>(p >> 8);
            o[2] = static_cast<std::uint8_t>(p);
            o[3] = 255; // the screen is opaque
        }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) {
        error = "PNG encoding failed";
        return false;
    }
    if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool RenderToPng(Engine& engine, const std::string& path, std::string& error, const std::string& fontDir) {
    // One renderer per font folder, kept so text and textures stay cached between screenshots.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SdlOffscreen>> renderers;
    // Held through the drawing and the file write, because the shared renderer keeps state from
    // frame to frame.
    std::lock_guard lock(mutex);
    auto& r = renderers[fontDir];
    if (!r) r = std::make_unique<SdlOffscreen>(fontDir);
    return r->RenderToPng(engine, path, error);
}

} // namespace sw
