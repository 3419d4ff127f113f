#pragma once
// Replays the draw list (platform/DrawList.h) with an SDL_Renderer: a window's (GPU or software)
// or a software renderer on a surface for screenshots. What to draw and where is the list's; this
// class owns the SDL textures it needs and the calls that paint.
//
// A retained target (a software surface that keeps its pixels) repaints only what changed: the list
// is compared with the previous frame's, and only the union of the changed operations' bounds (for a
// texture whose pixels changed, just the changed pixels) is painted again. An idle frame paints
// nothing. A window's back buffer is not retained, so a window renderer paints everything.
//
// Engine textures are uploaded once and then only by their dirty rectangles, converted on the way
// from the engine's bottom-up RGBA rows to the renderer's top-down ARGB8888.

#include "platform/Color.h"
#include "platform/DrawList.h"
#include "platform/Math.h"
#include "platform/Parts.h"
#include "platform/sdl/SdlText.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

class Engine;
class Texture;

inline bool operator==(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline bool operator==(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

class SdlRenderer {
  public:
    struct Options {
        std::string fontDir; // holds NotoSans-Bold.ttf / NotoSans-Regular.ttf
        std::string fallbackFontDir = SdlText::kSystemFontDir; // where a missing font is looked for next
        bool retained = false;        // the target keeps its pixels between frames: repaint only changes
        bool takesUploadRects = true; // this renderer owns the textures' dirty rectangles (one renderer may)
    };
    SdlRenderer(SDL_Renderer* renderer, Options options);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Draws the engine's tree as it stands onto the renderer's target, scaled from the engine's
    // screen size to the target's output size. Does not present.
    void Draw(Engine& engine);
    // The next Draw repaints the whole target (after the target was changed by someone else).
    void Invalidate() { invalidated_ = true; }

    struct FrameStats {
        int operations = 0;          // in the frame's list
        int painted = 0;             // operations actually played
        SDL_Rect damage{0, 0, 0, 0}; // the repainted area in output pixels (the whole target when full)
        int uploads = 0;             // texture uploads (whole or dirty rectangle)
    };
    const FrameStats& LastFrame() const { return stats_; }
    SdlText& Text() { return text_; }
    const DrawList& List() const { return list_; } // the last frame's

  private:
    // A list operation with what SDL draws it with.
    struct Op {
        DrawKind kind = DrawKind::Fill;
        ImageStyle style = ImageStyle::Plain;
        SDL_Rect clip{}; // output pixels; operations never paint outside it
        SDL_FRect dst{}; // the shape's rect in output pixels, y down
        SDL_Rect src{};  // texture pixels (Image)
        SDL_Texture* texture = nullptr;
        const Texture* source = nullptr; // the engine texture behind it, if any
        bool scaledCopy = false;         // texture is one of source's resampled copies
        std::uint64_t version = 0;
        Color color;           // tint, or the bottom colour of a gradient
        Color top{0, 0, 0, 0}; // the gradient's top colour (alpha 0: none)
        float radius = 0;      // output pixels (Shape)
        bool operator==(const Op&) const = default;
    };
    // A copy of a texture resampled to the exact pixel size it is drawn at, for a retained
    // software target: 1:1 copies clip exactly, so repainting part of one gives the same pixels
    // as painting all of it (scaled blits round their clipped source and shift).
    struct Scaled {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t version = 0; // of the engine texture it was made from
        std::uint64_t lastUsed = 0;
        std::uint64_t changedFrame = 0; // frame of the last resample
        SDL_Rect changed{};             // what it replaced, in its own pixels
    };
    struct TextureEntry {
        std::weak_ptr<Texture> owner;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t version = 0;
        std::uint64_t previousVersion = 0; // before the last upload
        std::uint64_t lastUsed = 0;
        std::uint64_t changedFrame = 0; // frame of the last upload
        SDL_Rect changed{};             // what that upload replaced, in texture pixels, top-down
        bool whole = true;              // the last upload replaced everything
        std::vector<Scaled> scaled;
    };

    void Prepare(const DrawOp& op); // the list's operation with its SDL textures, onto ops_
    TextureEntry* Resolve(const std::shared_ptr<Texture>& texture);
    void Upload(TextureEntry& entry, const Texture& texture, SDL_Rect rect);
    Scaled* ScaledCopy(TextureEntry& entry, const Texture& texture, int width, int height);
    void Resample(const Texture& texture, Scaled& scaled, SDL_Rect rect);
    void ReleaseEntry(TextureEntry& entry);
    SDL_Rect Damage() const;
    SDL_Rect ChangedPart(const Op& op) const; // the output pixels a texture's latest upload touched
    void Play(const Op& op, SDL_Rect clip);
    void PlayMesh(const Op& op);
    void PlayRounded(const Op& op);
    bool PlayDisc(const Op& op);
    SDL_Texture* Disc(int diameter); // white, alpha = the disc's coverage; cached by diameter
    void PlayGradient(const Op& op);
    void EvictTextures();

    SDL_Renderer* renderer_;
    Options options_;
    SdlText text_;
    Engine* engine_ = nullptr;
    const Engine* lastEngine_ = nullptr;
    DrawList list_;
    TextBlocks textBlocks_;
    int outW_ = 0, outH_ = 0;
    std::vector<Op> ops_, previous_;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    struct DiscEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<int, DiscEntry> discs_;
    std::vector<std::uint32_t> staging_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::uint64_t frame_ = 0;
    bool invalidated_ = true;
    FrameStats stats_;
};

} // namespace sw
