#pragma once
// Text through SDL2_ttf: fonts by size, line layout (line feeds, wrapping to a width, shrinking to
// fit a box) and a cache of rendered blocks, so a frame that shows the same texts renders none.
//
// Blocks are rendered white; the caller tints them with the texture's colour and alpha modulation,
// so one block serves every colour and fade.

#include "platform/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/TextRequest.h"
#include "platform/Texture.h"
#include <cstdint>
#include <memory>
#include <optional>

#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

class SdlText {
  public:
    // fontDir holds NotoSans-Bold.ttf and NotoSans-Regular.ttf; a missing file falls back to the
    // same file in fallbackDir (the system's Noto Sans), then to the other weight. Without any
    // font, text is not drawn and one line is logged.
    SdlText(SDL_Renderer* renderer, std::string fontDir, std::string fallbackDir = kSystemFontDir);
    static constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/noto";
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    using HAlign = TextHAlign;
    using Request = TextRequest;
    struct Block {
        SDL_Texture* texture = nullptr; // white on transparent; null for an empty text
        int width = 0, height = 0;      // pixels
        int pixelSize = 0;              // the size used after shrinking
    };

    // The rendered block, from the cache when it was asked for recently; null when no font loaded.
    const Block* Get(const Request& request);
    // Forgets blocks not asked for in the last few frames. Call once per drawn frame.
    void EndFrame();
    // Where failures go (one line per distinct problem).
    void SetLog(Log* log) { log_ = log; }
    bool HasFont() const;

    // Whether the text fits its box at the smallest size it may be shrunk to (its own size when it
    // may not shrink); true when no font could be loaded.
    bool FitsAtSmallest(const Request& request);
    // The size the text is drawn at: its own, or the largest it shrinks to that fits (not below the
    // smallest allowed).
    int FittedSize(const Request& request);
    // Layout only, for tests and measuring: the lines the text breaks into at this size.
    std::vector<std::string> Layout(const Request& request, int pixelSize, int* widest = nullptr);
    // The block as pixels (white, the text's coverage in alpha), for pictures the game makes itself;
    // nothing without a font or for an empty text. Needs no renderer.
    std::optional<Texture> Pixels(const Request& request);

  private:
    struct FontFile {
        std::vector<std::uint8_t> bytes;
        std::string path;
    };
    struct Entry {
        Block block;
        std::uint64_t lastUsed = 0;
    };
    using RequestHash = TextRequestHash;

    TTF_Font* Font(bool bold, int pixelSize);
    const FontFile* File(bool bold);
    bool Fits(const Request& r, int pixelSize);
    Block Render(const Request& r);
    SDL_Surface* RenderSurface(const Request& r, int* pixelSize); // the caller frees it; null: nothing
    void LogOnce(const std::string& line);

    SDL_Renderer* renderer_;
    std::string fontDir_;
    std::string fallbackDir_;
    Log* log_ = nullptr;
    bool filesLoaded_ = false;
    FontFile bold_, regular_;
    std::unordered_map<std::uint32_t, TTF_Font*> fonts_; // key: size << 1 | bold
    std::unordered_map<Request, Entry, RequestHash> cache_;
    std::vector<std::string> logged_;
    std::uint64_t frame_ = 0;
    bool ttfInit_ = false;
};

} // namespace sw
