#pragma once
// Text for the WebGL renderer: the browser's own text engine (a 2D canvas with the bundled Noto Sans
// loaded by the page) lays out and rasterises each block, white on transparent, into a GL texture;
// the renderer tints it. Layout follows the desktop's: line feeds, word wrapping to the box width
// (a word wider than the box is split by code point), and shrinking to the largest size that fits
// the box, down to a quarter of the asked size. Blocks not drawn for a while are released.

#include <GLES2/gl2.h>

#include "platform/TextRequest.h"
#include "platform/Texture.h"

#include <cstdint>
#include <optional>

#include <string>
#include <unordered_map>

namespace sw {

class WebText {
  public:
    using HAlign = TextHAlign;
    using Request = TextRequest;
    struct Block {
        GLuint texture = 0;        // 0 for an empty text
        int width = 0, height = 0; // pixels
    };

    WebText() = default;
    ~WebText();
    WebText(const WebText&) = delete;
    WebText& operator=(const WebText&) = delete;

    const Block& Get(const Request& request);
    // The block as white pixels whose alpha is the text's coverage, for images made on the CPU (the
    // share card); nothing for an empty text.
    static std::optional<Texture> Pixels(const Request& request);
    // Releases blocks not asked for in the last few frames. Call once per drawn frame.
    void EndFrame();
    int Rendered() const { return rendered_; } // blocks rasterised so far

  private:
    struct Entry {
        Block block;
        std::uint64_t lastUsed = 0;
    };
    using RequestHash = TextRequestHash;
    std::unordered_map<Request, Entry, RequestHash> cache_;
    std::uint64_t frame_ = 0;
    int rendered_ = 0;
};

} // namespace sw
