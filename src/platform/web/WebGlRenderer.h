#pragma once
// Replays the draw list (platform/DrawList.h) with WebGL 1 (GLES2): the browser's equivalent of the
// SDL renderer. What to draw and where is the list's; this class owns the GL objects.
//
// Every operation becomes one quad that carries its shape, so one shader draws flat and gradient
// fills, textures with a tint, rounded cards and ellipses with antialiased edges (a distance to the
// edge per pixel). Clips cut the quads on the CPU, so no state changes between them; a draw call is
// made only where the texture changes. The back buffer is not kept, so every frame drawn paints
// everything; a frame with nothing new is not drawn.
//
// Engine textures are uploaded once and then only by their dirty rectangles (glTexSubImage2D);
// their bottom-up rows are GL's own order, so nothing is flipped.

#include "platform/Color.h"
#include "platform/DrawList.h"
#include "platform/Math.h"
#include "platform/Parts.h"
#include "platform/web/WebText.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sw {

class Engine;
class Texture;

class WebGlRenderer {
  public:
    // Needs a current WebGL context. ok() is false when the shaders could not be built.
    WebGlRenderer();
    ~WebGlRenderer();
    WebGlRenderer(const WebGlRenderer&) = delete;
    WebGlRenderer& operator=(const WebGlRenderer&) = delete;
    bool ok() const { return program_ != 0; }

    // Draws the engine's tree onto the drawing buffer of outW x outH pixels, scaled from the engine's
    // screen size. A frame that would be drawn exactly as the last one (same quads, textures and
    // size, nothing uploaded) is not drawn at all, unless force: the page keeps showing the last one
    // and the browser composites nothing (battery). False when the frame was skipped.
    bool Draw(Engine& engine, int outW, int outH, bool force = false);

    struct FrameStats {
        int quads = 0;
        int drawCalls = 0;
        int uploads = 0; // texture uploads (whole or dirty rectangle)
        bool drawn = false;
    };
    const FrameStats& LastFrame() const { return stats_; }

  private:
    struct Box {
        float x0, y0, x1, y1; // output pixels, y down
    };
    enum class Shape : int { Plain = 0, Rounded = 1, Ellipse = 2 };
    struct Quad {
        Box dst;
        Box clip;
        GLuint texture;
        float u0, v0, u1, v1; // texture coordinates at dst's top-left and bottom-right
        Color bottom, top;    // vertex colours at dst's bottom and top edges
        Shape shape;
        float radius;
    };
    struct TextureEntry {
        std::weak_ptr<Texture> owner;
        GLuint texture = 0;
        int width = 0, height = 0;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
    };

    void Replay(const DrawOp& op);
    void Emit(const Quad& q);
    void FlushBatch();
    void Submit();
    TextureEntry* Resolve(const std::shared_ptr<Texture>& texture);
    void Upload(TextureEntry& entry, const Texture& texture, int x, int y, int w, int h);
    void EvictTextures();

    GLuint program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    GLint uScreen_ = -1, uTexture_ = -1;
    DrawList list_;
    TextBlocks textBlocks_;
    int outW_ = 0, outH_ = 0;
    GLuint batchTexture_ = 0;
    // The frame's quads, drawn together at its end; the last drawn frame's, to compare with.
    struct Batch {
        GLuint texture;
        size_t begin, end; // floats in vertices_
        bool operator==(const Batch&) const = default;
    };
    std::vector<float> vertices_, lastVertices_;
    std::vector<Batch> batches_, lastBatches_;
    size_t batchBegin_ = 0;
    int lastW_ = 0, lastH_ = 0;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::vector<std::uint8_t> staging_;
    WebText text_;
    std::uint64_t frame_ = 0;
    FrameStats stats_;
};

} // namespace sw
