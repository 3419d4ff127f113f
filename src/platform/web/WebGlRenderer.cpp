/*
 * Draws the engine's frame with WebGL 1 as textured quads that share one shader program. Draw has
 * the list built, Replay turns an op into a quad, Emit clips it and appends four vertices, and
 * FlushBatch closes a run of quads with the same texture. Submit then issues the draw calls,
 * unless vertices, batches and size equal the last submitted frame and no upload was counted.
 * Resolve keeps GL copies of the engine's textures and uploads their changes during the replay;
 * EvictTextures drops the old ones. The WebGL context must be current throughout.
 */
#include "platform/web/WebGlRenderer.h"

#include "platform/Engine.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace sw {

namespace {

// Checked only every 60 frames, so an unused texture goes 301 to 360 frames after its last use.
constexpr std::uint64_t kKeepTextureFrames = 300; // an engine texture not drawn this long is released
// Must match the attribute sizes in Submit and the array filled in Emit.
constexpr int kFloatsPerVertex = 14;              // pos 2, uv 2, colour 4, local 2, shape 4
// Four vertices each make 32768, so the highest index is 32767 and fits in 16 bits.
constexpr int kMaxQuads = 8192;                   // per draw call (16-bit indices)

// Positions arrive in pixels with y growing downwards; the last line flips them, so y = 0 lands on
// the top edge (1.0) and y = uScreen.y on the bottom (-1.0).
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
attribute vec2 aLocal;
attribute vec4 aShape;
uniform vec2 uScreen;
varying vec2 vUv;
varying vec4 vColor;
varying vec2 vLocal;
varying vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// shape: half width, half height (pixels), corner radius (pixels), kind (0 plain, 1 rounded, 2 ellipse).
const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying vec2 vLocal;
varying vec4 vShape;
void main() {
  vec4 c = texture2D(uTexture, vUv) * vColor;
  float cover = 1.0;
  if (vShape.w > 1.5) {
    vec2 ab = max(vShape.xy, vec2(0.5));
    float f = length(vLocal / ab);
    if (f > 0.5) {
      float g = length(vLocal / (ab * ab)) / f;
      cover = clamp(0.5 - (f - 1.0) / g, 0.0, 1.0);
    }
  } else if (vShape.w > 0.5) {
    float r = vShape.z;
    vec2 q = abs(vLocal) - (vShape.xy - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    cover = clamp(0.5 - d, 0.0, 1.0);
  }
  gl_FragColor = vec4(c.rgb, c.a * cover);
}
)";

// Returns 0 when the source does not compile, with the shader object already deleted.
GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

float Lerpf(float a, float b, float t) {
    return a + (b - a) * t;
}

Color Mix(const Color& a, const Color& b, float t) {
    return {Lerpf(a.r, b.r, t), Lerpf(a.g, b.g, t), Lerpf(a.b, b.b, t), Lerpf(a.a, b.a, t)};
}

// Inverted boxes count as empty too; Emit gets one when a quad lies wholly outside its clip.
bool Empty(const auto& b) {
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}

} // namespace

WebGlRenderer::WebGlRenderer() {
    // The block's address travels through the draw list as the text handle and is read back in
    // Replay, so the block has to stay in place until then. The lambda captures this, which ties
    // it to this object's address.
    textBlocks_ = [this](const TextRequest& request) {
        const WebText::Block& block = text_.Get(request);
        if (!block.texture) return TextBlock{};
        return TextBlock{&block, block.width, block.height};
    };
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    const char* names[] = {"aPos", "aUv", "aColor", "aLocal", "aShape"};
    // Locations take effect at link time, so they are bound before glLinkProgram. Submit relies on
    // this order when it sets up attributes 0 to 4.
    for (GLuint i = 0; i < 5; ++i)
        glBindAttribLocation(p, i, names[i]);
    glLinkProgram(p);
    // The program keeps attached shaders alive; they go away with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(p);
        return;
    }
    program_ = p;
    uScreen_ = glGetUniformLocation(p, "uScreen");
    uTexture_ = glGetUniformLocation(p, "uTexture");

    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    std::vector<std::uint16_t> indices;
    indices.reserve(kMaxQuads * 6);
    // The indices never change, because Submit uploads a batch's vertices from the start of the
    // buffer. Quad 1 gets 4, 5, 6 and 4, 6, 7: two triangles along one diagonal.
    for (int q = 0; q < kMaxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        indices.insert(indices.end(),
                       {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), b,
                        static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);

    // Plain fills sample this single white pixel, so the shader's texture product leaves their
    // colour as it is and they need no second program.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; without them the texture would be incomplete
    // and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Needs the context alive, which is why WebBackend resets the renderer before it destroys the
// context.
WebGlRenderer::~WebGlRenderer() {
    for (auto& [key, e] : textures_)
        if (e.texture) glDeleteTextures(1, &e.texture);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

// Returns true when the frame was submitted, false when the last one still stands. Screenshot
// passes force because it needs fresh pixels in the drawing buffer even if nothing changed.
bool WebGlRenderer::Draw(Engine& engine, int outW, int outH, bool force) {
    ++frame_;
    stats_ = {};
    outW_ = outW, outH_ = outH;

    vertices_.clear();
    batches_.clear();
    batchBegin_ = 0;
    batchTexture_ = 0;
    if (program_) {
        list_.Build(engine, DrawTarget{outW, outH, false}, textBlocks_);
        for (const DrawOp& op : list_.Ops())
            Replay(op);
        // Closes the last run, which no texture change has ended; without this its quads would
        // never be drawn.
        FlushBatch();
    }
    text_.EndFrame();
    EvictTextures();
    // Nothing moved: no GL call at all, and the page keeps showing the last frame.
    const bool same = !force && stats_.uploads == 0 && outW == lastW_ && outH == lastH_ &&
                      batches_ == lastBatches_ && vertices_ == lastVertices_;
    if (same) return false;
    // Has to come before the swaps below, as Submit reads vertices_ and batches_.
    Submit();
    stats_.drawn = true;
    lastW_ = outW, lastH_ = outH;
    // Swapping keeps this frame for the next comparison without a copy; the older arrays are
    // cleared at the next Draw and their memory is reused.
    vertices_.swap(lastVertices_);
    batches_.swap(lastBatches_);
    return true;
}

void WebGlRenderer::Submit() {
    glViewport(0, 0, outW_, outH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!program_) return;
    glEnable(GL_BLEND);
    // Colours are not premultiplied. Alpha has its own factors so that the buffer stays opaque: a
    // source alpha of 0.5 over the cleared 1 gives 0.5 + 1 * 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(uScreen_, static_cast<float>(outW_), static_cast<float>(outH_));
    glUniform1i(uTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound before the attribute pointers are set, because glVertexAttribPointer records the
    // buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[5] = {2, 2, 4, 2, 4};
    // Counted in floats: the attributes start at 0, 2, 4, 8 and 10, which is 0, 8, 16, 32 and 40
    // bytes into a 56-byte vertex.
    int offset = 0;
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(
            i, sizes[i], GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<const void*>(static_cast<std::intptr_t>(offset * sizeof(float))));
        offset += sizes[i];
    }
    for (const Batch& batch : batches_) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        // Replaces the buffer's contents for each batch, so the shared indices can start from
        // vertex 0 again.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>((batch.end - batch.begin) * sizeof(float)),
                     vertices_.data() + batch.begin, GL_STREAM_DRAW);
        // Batch bounds are float offsets and a quad takes 4 * 14 = 56 floats: a range of 112 is 2
        // quads, drawn with 12 indices.
        const GLsizei quads = static_cast<GLsizei>((batch.end - batch.begin) / (4 * kFloatsPerVertex));
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        ++stats_.drawCalls;
    }
}

// ---- From the list to quads --------------------------------------------------------------------

void WebGlRenderer::Replay(const DrawOp& op) {
    // Starts from a plain white-textured quad in the op's colour; the switch changes only what its
    // kind needs.
    Quad q{};
    q.dst = {op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h};
    q.clip = {static_cast<float>(op.clip.x), static_cast<float>(op.clip.y),
              static_cast<float>(op.clip.x + op.clip.w), static_cast<float>(op.clip.y + op.clip.h)};
    q.texture = white_;
    q.u0 = 0, q.v0 = 1, q.u1 = 1, q.v1 = 0; // engine textures: row 0 is the bottom
    q.bottom = q.top = op.color;
    q.shape = Shape::Plain;
    switch (op.kind) {
    case DrawKind::Fill:
        break;
    case DrawKind::Gradient:
        q.top = op.top;
        break;
    case DrawKind::Text: {
        // This handle is the block pointer that textBlocks_ put into the TextBlock.
        const auto* block = static_cast<const WebText::Block*>(op.text.handle);
        q.texture = block->texture;
        q.u0 = 0, q.v0 = 0, q.u1 = 1, q.v1 = 1; // text blocks: row 0 is the top
        break;
    }
    case DrawKind::Image:
    case DrawKind::Shape:
        // A shape without a texture keeps the white one and shows its colour alone.
        if (op.texture) {
            TextureEntry* entry = Resolve(op.texture);
            if (!entry) return;
            q.texture = entry->texture;
        }
        if (op.kind == DrawKind::Image) break;
        q.shape = op.style == ImageStyle::Rounded ? Shape::Rounded : Shape::Ellipse;
        // A top colour with zero alpha means no gradient, so the shape stays in op.color from top
        // to bottom.
        if (op.top.a > 0) q.top = op.top;
        q.radius = op.radius;
        break;
    }
    Emit(q);
}

// Clips on the CPU by cutting the box, so quads with different clips can share a batch and no
// scissor state is needed.
void WebGlRenderer::Emit(const Quad& q) {
    Box b{std::max(q.dst.x0, q.clip.x0), std::max(q.dst.y0, q.clip.y0), std::min(q.dst.x1, q.clip.x1),
          std::min(q.dst.y1, q.clip.y1)};
    // Also guards the divisions below: a box of zero width or height ends here.
    if (Empty(b)) return;
    // Quads are appended in list order and a batch ends whenever the texture changes, so later
    // ones still paint over earlier ones.
    if (q.texture != batchTexture_ ||
        vertices_.size() - batchBegin_ >= static_cast<size_t>(kMaxQuads) * 4 * kFloatsPerVertex) {
        FlushBatch();
        batchTexture_ = q.texture;
    }
    // Size and centre come from the uncut box, so clipping shifts neither the image, the gradient
    // nor the rounded outline. With a box from 0 to 100 cut at 25, the left vertices get tx =
    // 0.25.
    const float w = q.dst.x1 - q.dst.x0, h = q.dst.y1 - q.dst.y0;
    const float cx = (q.dst.x0 + q.dst.x1) * 0.5f, cy = (q.dst.y0 + q.dst.y1) * 0.5f;
    // Sent as a float, which the fragment shader sorts with the thresholds 0.5 and 1.5.
    const float kind = static_cast<float>(static_cast<int>(q.shape));
    auto vertex = [&](float x, float y) {
        const float tx = (x - q.dst.x0) / w, ty = (y - q.dst.y0) / h;
        const Color c = Mix(q.top, q.bottom, ty);
        const float v[kFloatsPerVertex] = {x,
                                           y,
                                           Lerpf(q.u0, q.u1, tx),
                                           Lerpf(q.v0, q.v1, ty),
                                           c.r,
                                           c.g,
                                           c.b,
                                           c.a,
                                           x - cx,
                                           y - cy,
                                           w * 0.5f,
                                           h * 0.5f,
                                           q.radius,
                                           kind};
        vertices_.insert(vertices_.end(), v, v + kFloatsPerVertex);
    };
    // Top left, top right, bottom right, bottom left: the order the index pattern expects.
    vertex(b.x0, b.y0);
    vertex(b.x1, b.y0);
    vertex(b.x1, b.y1);
    vertex(b.x0, b.y1);
    ++stats_.quads;
}

void WebGlRenderer::FlushBatch() {
    // Nothing is pending at a frame's first quad, so the texture change there adds no empty batch.
    if (vertices_.size() == batchBegin_) return;
    batches_.push_back({batchTexture_, batchBegin_, vertices_.size()});
    batchBegin_ = vertices_.size();
}

// ---- Textures -----------------------------------------------------------------------------------

WebGlRenderer::TextureEntry* WebGlRenderer::Resolve(const std::shared_ptr<Texture>& texture) {
    // The raw address is the key, and the entry's owner tells whether that texture still exists.
    const Texture* key = texture.get();
    auto it = textures_.find(key);
    if (it != textures_.end() && it->second.owner.expired()) {
        // The address now belongs to a new texture.
        glDeleteTextures(1, &it->second.texture);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        TextureEntry entry;
        entry.owner = texture;
        entry.width = texture->width();
        entry.height = texture->height();
        glGenTextures(1, &entry.texture);
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // WebGL 1 samples textures whose sides are not powers of two only with clamped edges and
        // no mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, entry.width, entry.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texture->Data());
        // The whole image has just gone up, so the rectangle taken here is not used.
        texture->TakeUploadRect();
        entry.version = texture->Version();
        ++stats_.uploads;
        it = textures_.emplace(key, entry).first;
    } else if (it->second.version != texture->Version()) {
        TextureEntry& entry = it->second;
        entry.version = texture->Version();
        DirtyRect d = texture->TakeUploadRect();
        // The version changed but no rectangle says where, so the whole image is sent.
        if (d.Empty()) d = {0, 0, entry.width, entry.height};
        // Cuts the rectangle to the texture: at width 64, x = 60 with w = 10 becomes 60 to 64, 4
        // pixels wide.
        int x0 = std::clamp(d.x, 0, entry.width), y0 = std::clamp(d.y, 0, entry.height);
        int x1 = std::clamp(d.x + d.w, 0, entry.width), y1 = std::clamp(d.y + d.h, 0, entry.height);
        if (x1 > x0 && y1 > y0) Upload(entry, *texture, x0, y0, x1 - x0, y1 - y0);
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void WebGlRenderer::Upload(TextureEntry& entry, const Texture& texture, int x, int y, int w, int h) {
    // WebGL 1 has no row length for uploads: the rectangle's rows are packed first.
    const size_t row = static_cast<size_t>(w) * 4;
    // The staging buffer is kept between uploads so that its memory can be reused.
    staging_.resize(row * static_cast<size_t>(h));
    for (int r = 0; r < h; ++r)
        std::memcpy(
            staging_.data() + row * static_cast<size_t>(r),
            texture.Data() +
                (static_cast<size_t>(y + r) * static_cast<size_t>(entry.width) + static_cast<size_t>(x)) * 4,
            row);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    ++stats_.uploads;
}

void WebGlRenderer::EvictTextures() {
    // Draw calls this on unchanged frames too, so textures age by frames asked for, not by frames
    // submitted.
    if (frame_ % 60 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A texture resolved in this frame has lastUsed equal to frame_, so its age cannot remove
        // it before Submit binds it.
        if (it->second.owner.expired() || frame_ - it->second.lastUsed > kKeepTextureFrames) {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace sw
