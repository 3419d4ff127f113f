/*
 * Draws an engine's scene through an SDL renderer, repainting just the changed area when the
 * options ask for a retained picture. Draw builds the draw list, Prepare turns each entry into an
 * Op with its SDL texture, Damage compares the new ops with the previous frame's, and Play paints
 * those that touch the damaged area. Texture uploads happen during Prepare and stamp frame_ on
 * what they change; Damage reads those stamps, so it has to run after all ops are prepared and
 * within the same frame. Textures, resampled copies and discs are cached, and those unused for
 * some frames are released at the end of Draw.
 */
#include "platform/sdl/SdlRenderer.h"

#include "platform/Engine.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sw {

namespace {

// Both limits count calls of Draw, not time. A texture last drawn in frame 10 is kept through
// frame 310 and released in frame 311.
constexpr std::uint64_t kKeepTextureFrames = 300; // an engine texture not drawn this long is released
constexpr std::uint64_t kKeepScaledFrames = 30;   // a resampled copy at a size no longer drawn

bool Empty(const SDL_Rect& r) {
    return r.w <= 0 || r.h <= 0;
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (!Empty(a) && !Empty(b)) SDL_IntersectRect(&a, &b, &out);
    return out;
}

// An empty side leaves the other unchanged, so Damage can start from an empty rect at 0,0 without
// stretching the union to the origin.
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    SDL_Rect out;
    SDL_UnionRect(&a, &b, &out);
    return out;
}

// The smallest pixel rect covering a float rect, grown by margin pixels.
SDL_Rect Cover(const SDL_FRect& r, int margin = 0) {
    // The far edge is rounded up from x + w rather than from w alone. For x 10.3 and w 5.2 the
    // rect spans 10 to 16; with a margin of 1 it spans 9 to 17.
    int x0 = static_cast<int>(std::floor(r.x)) - margin, y0 = static_cast<int>(std::floor(r.y)) - margin;
    int x1 = static_cast<int>(std::ceil(r.x + r.w)) + margin,
        y1 = static_cast<int>(std::ceil(r.y + r.h)) + margin;
    return {x0, y0, x1 - x0, y1 - y0};
}

// Pixel edges by rounding, for clips that follow a shape's edge.
SDL_Rect Round(float x0, float y0, float x1, float y1) {
    // Edges are rounded, not sizes, so two shapes that share the edge 10.4 both end at 10, with
    // neither a gap nor an overlap. Swapped edges give a size of 0.
    int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
    return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}

Color Mix(const Color& a, const Color& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

SDL_Color ToSdl(const Color& c, float alphaScale = 1) {
    return {Texture::ToByte(c.r), Texture::ToByte(c.g), Texture::ToByte(c.b),
            Texture::ToByte(c.a * alphaScale)};
}

// A top colour with zero alpha means no gradient, so a fade to full transparency at the top is
// drawn in the plain colour.
bool HasGradient(const Color& top) {
    return top.a > 0;
}

} // namespace

// text_ is built from the options_ member because the parameter has been moved from. Members are
// initialised in declaration order, so options_ must stay declared before text_.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Options options)
    : renderer_(renderer), options_(std::move(options)),
      text_(renderer, options_.fontDir, options_.fallbackFontDir) {
    // The callback captures this, so it is valid only while the renderer stays at the same
    // address. Text without a texture comes back as an empty TextBlock.
    textBlocks_ = [this](const TextRequest& request) {
        const SdlText::Block* block = text_.Get(request);
        if (!block || !block->texture) return TextBlock{};
        return TextBlock{block->texture, block->width, block->height};
    };
}

// Runs while the SDL renderer still exists, since destroying that renderer would free these
// textures as well.
SdlRenderer::~SdlRenderer() {
    for (auto& [key, entry] : textures_)
        ReleaseEntry(entry);
    for (auto& [d, disc] : discs_)
        SDL_DestroyTexture(disc.texture);
}

// Frees the SDL textures but leaves the entry in the map; callers erase it themselves.
void SdlRenderer::ReleaseEntry(TextureEntry& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (Scaled& s : entry.scaled)
        if (s.texture) SDL_DestroyTexture(s.texture);
    entry.texture = nullptr;
    entry.scaled.clear();
}

void SdlRenderer::Draw(Engine& engine) {
    engine_ = &engine;
    ++frame_;
    stats_ = {};
    text_.SetLog(&engine.GetLog());

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // previous_ describes a picture of another size or another engine here, so comparing with it
    // would leave stale pixels on the output.
    if (w != outW_ || h != outH_ || &engine != lastEngine_) invalidated_ = true;
    lastEngine_ = &engine;
    outW_ = w, outH_ = h;
    list_.Build(engine, DrawTarget{w, h, options_.retained}, textBlocks_);

    // The swap keeps last frame's ops for Damage and reuses the older vector's memory for the new
    // ones.
    std::swap(previous_, ops_);
    ops_.clear();
    for (const DrawOp& op : list_.Ops())
        Prepare(op);
    stats_.operations = static_cast<int>(ops_.size());

    const SDL_Rect whole{0, 0, w, h};
    const bool full = !options_.retained || invalidated_;
    // Damage is worked out only for a partial repaint. On a full one the whole output is taken,
    // whatever the ops say.
    SDL_Rect damage = full ? whole : Intersect(Damage(), whole);
    invalidated_ = false;
    stats_.damage = damage;

    if (!Empty(damage)) {
        if (full) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        } else {
            // Clear calls ignore the clip, so the damaged area is blanked with a fill.
            SDL_RenderSetClipRect(renderer_, &damage);
            // With blending off the black replaces the old pixels, so translucent ops are not laid
            // over their own earlier result.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer_, &damage);
        }
        for (const Op& op : ops_) {
            // An op that touches the damage is played in full but clipped to it. Ops are played in
            // list order, so whatever lies under or over the changed part is rebuilt correctly.
            SDL_Rect clip = Intersect(op.clip, damage);
            // The margin of one pixel takes in the soft fringe that PlayMesh draws just outside
            // dst.
            SDL_Rect bounds = Intersect(Cover(op.dst, 1), clip);
            if (Empty(bounds)) continue;
            Play(op, clip);
            ++stats_.painted;
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    text_.EndFrame();
    // Comes after painting because ops_ holds plain SDL_Texture pointers. Next frame these ops
    // become previous_, where the pointers are compared but not drawn.
    EvictTextures();
}

// ---- From the list to SDL's textures -----------------------------------------------------

void SdlRenderer::Prepare(const DrawOp& d) {
    // Copies one list entry into an Op and attaches its SDL texture. An entry whose texture cannot
    // be created is dropped from the frame, so ops_ can be shorter than the list.
    Op op;
    op.style = d.style;
    op.clip = {d.clip.x, d.clip.y, d.clip.w, d.clip.h};
    op.dst = {d.dst.x, d.dst.y, d.dst.w, d.dst.h};
    op.color = d.color;
    op.top = d.top;
    op.radius = d.radius;
    op.kind = d.kind;
    // The handle is the SDL_Texture that the textBlocks_ callback handed out; the cast restores
    // its type.
    if (d.kind == DrawKind::Text) op.texture = static_cast<SDL_Texture*>(const_cast<void*>(d.text.handle));
    if (d.texture) {
        TextureEntry* entry = Resolve(d.texture);
        if (!entry) return;
        op.texture = entry->texture;
        // source serves as the key into textures_ when Damage looks for uploads, and version lets
        // two otherwise equal ops differ when the pixels changed.
        op.source = d.texture.get();
        op.version = entry->version;
        op.src = {0, 0, entry->width, entry->height};
        if (d.wholePixels) {
            // A copy resampled to the exact size (see Scaled); a scaled blit if none can be made.
            const int w = static_cast<int>(std::lround(d.dst.w)), h = static_cast<int>(std::lround(d.dst.h));
            if (Scaled* sc = ScaledCopy(*entry, *d.texture, w, h)) {
                op.texture = sc->texture;
                op.src = {0, 0, w, h};
                op.scaledCopy = true;
            }
        }
    }
    ops_.push_back(op);
}

// ---- Textures --------------------------------------------------------------------------

SdlRenderer::TextureEntry* SdlRenderer::Resolve(const std::shared_ptr<Texture>& texture) {
    // Gives the SDL texture for an engine texture, creating it at first sight and uploading again
    // when its version moved. A second op with the same texture in one frame finds the versions
    // equal and uploads nothing. The returned pointer refers to the map's entry.
    const Texture* key = texture.get();
    auto it = textures_.find(key);
    if (it != textures_.end() && it->second.owner.expired()) {
        // The address now belongs to a new texture.
        ReleaseEntry(it->second);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        TextureEntry entry;
        entry.owner = texture;
        entry.width = texture->width();
        entry.height = texture->height();
        entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                          entry.width, entry.height);
        if (!entry.texture) {
            engine_->GetLog().Write(std::string("texture not drawn: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        // The whole picture is uploaded below, so the pending rectangle is taken and dropped. Left
        // in place, it would be handed out with the next change although it is already up to date.
        if (options_.takesUploadRects) texture->TakeUploadRect();
        entry.version = texture->Version();
        Upload(entry, *texture, {0, 0, entry.width, entry.height});
        it = textures_.emplace(key, entry).first;
    } else if (it->second.version != texture->Version()) {
        TextureEntry& entry = it->second;
        // ScaledCopy compares with this to tell whether a resampled copy missed just this one
        // upload or more.
        entry.previousVersion = entry.version;
        entry.version = texture->Version();
        SDL_Rect rect{0, 0, entry.width, entry.height};
        if (options_.takesUploadRects) {
            // An empty rectangle gives no hint of what changed, so the whole texture is uploaded
            // then, as it is when this renderer does not take the rectangles.
            DirtyRect d = texture->TakeUploadRect();
            if (!d.Empty()) rect = Intersect(rect, SDL_Rect{d.x, d.y, d.w, d.h});
        }
        if (!Empty(rect)) Upload(entry, *texture, rect);
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void SdlRenderer::Upload(TextureEntry& entry, const Texture& texture, SDL_Rect rect) {
    // rect is in the engine's bottom-up rows; the SDL texture's rows run top-down.
    const int w = rect.w, h = rect.h, texW = entry.width;
    // staging_ is shared with Resample. Each fills it and hands it to SDL before returning, so
    // nothing in it needs to survive a call.
    staging_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const std::uint8_t* data = texture.Data();
    for (int r = 0; r < h; ++r) {
        // In a texture 100 rows high, a rect with y 10 and h 20 covers stored rows 10 to 29. Row
        // 29 is written first, and the target starts at 100 - 30 = 70, which is row 29 counted
        // from the top.
        const int storageRow = rect.y + h - 1 - r;
        const std::uint8_t* p = data + (static_cast<size_t>(storageRow) * texW + rect.x) * 4;
        std::uint32_t* out = staging_.data() + static_cast<size_t>(r) * w;
        for (int x = 0; x < w; ++x, p += 4)
            out[x] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    SDL_Rect target{rect.x, entry.height - (rect.y + h), w, h};
    SDL_UpdateTexture(entry.texture, &target, staging_.data(), w * 4);
    // These three fields tell Damage, ChangedPart and ScaledCopy what moved. changed is in
    // top-down SDL rows, unlike the rect passed in.
    entry.changedFrame = frame_;
    entry.changed = target;
    entry.whole = w == entry.width && h == entry.height;
    ++stats_.uploads;
}

SdlRenderer::Scaled* SdlRenderer::ScaledCopy(TextureEntry& entry, const Texture& texture, int width,
                                             int height) {
    // Returns the copy of the texture at exactly this size, made or refreshed as needed, or null
    // when SDL cannot create it. The pointer goes into the entry's vector and a later push_back
    // can invalidate it, so Prepare takes the values out at once.
    auto it = std::find_if(entry.scaled.begin(), entry.scaled.end(),
                           [&](const Scaled& s) { return s.width == width && s.height == height; });
    if (it == entry.scaled.end()) {
        Scaled s;
        s.width = width, s.height = height;
        s.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (!s.texture) return nullptr;
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        s.version = entry.version;
        Resample(texture, s, {0, 0, width, height});
        entry.scaled.push_back(s);
        it = entry.scaled.end() - 1;
    } else if (it->version != entry.version) {
        SDL_Rect rect{0, 0, width, height};
        // A partial refresh is right only if the copy was current before this frame's upload. With
        // the entry gone from version 5 to 6, a copy at 5 lacks just the changed rect, while a
        // copy at 4 also lacks an earlier change and is redone in full.
        if (it->version == entry.previousVersion && entry.changedFrame == frame_ && !entry.whole) {
            // Output pixels whose bilinear footprint touches the changed texels.
            const SDL_Rect& c = entry.changed;
            const double kx = static_cast<double>(width) / entry.width,
                         ky = static_cast<double>(height) / entry.height;
            // lo and hi map texel edges to output pixels, with a texel's reach and one spare pixel
            // on each side. Halving 100 texels to 50 with texels 20 to 29 changed gives lo(20) = 8
            // and hi(30) = 16, so pixels 8 to 15 are resampled.
            auto lo = [](int t, double k) { return static_cast<int>(std::floor((t - 0.5) * k - 0.5)) - 1; };
            auto hi = [](int t, double k) { return static_cast<int>(std::ceil((t + 0.5) * k - 0.5)) + 1; };
            int x0 = lo(c.x, kx), x1 = hi(c.x + c.w, kx), y0 = lo(c.y, ky), y1 = hi(c.y + c.h, ky);
            rect = Intersect(rect, SDL_Rect{x0, y0, x1 - x0, y1 - y0});
        }
        it->version = entry.version;
        if (!Empty(rect)) Resample(texture, *it, rect);
    }
    it->lastUsed = frame_;
    return &*it;
}

void SdlRenderer::Resample(const Texture& texture, Scaled& scaled, SDL_Rect rect) {
    // Bilinear, weighted by alpha so transparent texels lend no colour (a cleared cover's black).
    const int tw = texture.width(), th = texture.height();
    // kx and ky are texels per output pixel, the inverse of the factors in ScaledCopy. rect is in
    // output pixels, top row first.
    const double kx = static_cast<double>(tw) / scaled.width, ky = static_cast<double>(th) / scaled.height;
    struct Tap {
        int i0, i1, f; // neighbours and the weight of i1, 0..128
    };
    auto tap = [](int o, double k, int size) {
        // Pixel centres are mapped, not corners. Shrinking 100 texels to 50, pixel 0 gives u =
        // 0.5: texels 0 and 1 at weight 64 each. Enlarging 50 to 100, it gives u = -0.25, and both
        // neighbours clamp to texel 0.
        double u = (o + 0.5) * k - 0.5;
        int i = static_cast<int>(std::floor(u));
        int f = static_cast<int>(std::lround((u - i) * 128));
        return Tap{std::clamp(i, 0, size - 1), std::clamp(i + 1, 0, size - 1), f};
    };
    // The horizontal taps are the same for each row, so they are worked out once.
    std::vector<Tap> columns(static_cast<size_t>(rect.w));
    for (int x = 0; x < rect.w; ++x)
        columns[static_cast<size_t>(x)] = tap(rect.x + x, kx, tw);
    staging_.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h));
    const std::uint8_t* data = texture.Data();
    for (int y = 0; y < rect.h; ++y) {
        Tap row = tap(rect.y + y, ky, th); // top-down texel rows
        // The taps count rows from the top while the texture stores them from the bottom, hence
        // the flip.
        const std::uint8_t* r0 = data + static_cast<size_t>(th - 1 - row.i0) * tw * 4;
        const std::uint8_t* r1 = data + static_cast<size_t>(th - 1 - row.i1) * tw * 4;
        std::uint32_t* out = staging_.data() + static_cast<size_t>(y) * rect.w;
        const std::uint32_t wy1 = static_cast<std::uint32_t>(row.f), wy0 = 128 - wy1;
        for (int x = 0; x < rect.w; ++x) {
            const Tap& c = columns[static_cast<size_t>(x)];
            const std::uint32_t wx1 = static_cast<std::uint32_t>(c.f), wx0 = 128 - wx1;
            const std::uint8_t* p[4] = {r0 + c.i0 * 4, r0 + c.i1 * 4, r1 + c.i0 * 4, r1 + c.i1 * 4};
            // The two position weights multiply to at most 128 x 128 = 16384, and the four
            // together add up to exactly that. Times an alpha of 255 the sum stays near 4.2
            // million, well within 32 bits.
            const std::uint32_t w[4] = {wx0 * wy0 * p[0][3], wx1 * wy0 * p[1][3], wx0 * wy1 * p[2][3],
                                        wx1 * wy1 * p[3][3]};
            const std::uint32_t sum = w[0] + w[1] + w[2] + w[3]; // alpha x 16384
            // All four texels are transparent; the division below would be by zero.
            if (sum == 0) {
                out[x] = 0;
                continue;
            }
            std::uint32_t ch[3];
            for (int k = 0; k < 3; ++k) {
                std::uint64_t acc = std::uint64_t(w[0]) * p[0][k] + std::uint64_t(w[1]) * p[1][k] +
                                    std::uint64_t(w[2]) * p[2][k] + std::uint64_t(w[3]) * p[3][k];
                // Dividing by the alpha-weighted sum keeps colours from darkening. Opaque red
                // beside a transparent black texel at equal weights gives red 255 and alpha 128,
                // where a plain average would give red 128 as well. Half the sum is added to round
                // to nearest.
                ch[k] = static_cast<std::uint32_t>((acc + sum / 2) / sum);
            }
            const std::uint32_t a = (sum + 8192) >> 14;
            out[x] = a << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
        }
    }
    SDL_UpdateTexture(scaled.texture, &rect, staging_.data(), rect.w * 4);
    scaled.changedFrame = frame_;
    // ChangedPart shifts this rect by the op's position to find the pixels to repaint.
    scaled.changed = rect;
}

void SdlRenderer::EvictTextures() {
    for (auto it = discs_.begin(); it != discs_.end();) {
        // A disc is stamped when it is painted, not when an op is prepared. On an unchanging
        // screen it can therefore expire while still visible, and Disc builds it again at the next
        // repaint.
        if (it->second.lastUsed + kKeepScaledFrames < frame_) {
            SDL_DestroyTexture(it->second.texture);
            it = discs_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        TextureEntry& e = it->second;
        // A texture drawn this frame is kept in any case. Otherwise it goes at once if its engine
        // texture no longer exists, or after the long limit if it does.
        bool stale = e.lastUsed != frame_ && (e.owner.expired() || e.lastUsed + kKeepTextureFrames < frame_);
        if (stale) {
            ReleaseEntry(e);
            it = textures_.erase(it);
            continue;
        }
        // A picture that changes size leaves a copy behind for each size it passed through; this
        // drops them while the texture itself stays.
        for (auto s = e.scaled.begin(); s != e.scaled.end();) {
            if (s->lastUsed + kKeepScaledFrames < frame_) {
                SDL_DestroyTexture(s->texture);
                s = e.scaled.erase(s);
            } else {
                ++s;
            }
        }
        ++it;
    }
}

// ---- What changed ------------------------------------------------------------------------

SDL_Rect SdlRenderer::ChangedPart(const Op& op) const {
    // Narrows an op whose texture content changed to the pixels that show the change. Wherever
    // that cannot be told, the op's whole bounds are returned: repainting too much costs time, too
    // little leaves old pixels.
    auto it = textures_.find(op.source);
    const SDL_Rect all = Intersect(Cover(op.dst, 2), op.clip);
    if (it == textures_.end() || op.src.w <= 0 || op.src.h <= 0) return all;
    if (op.scaledCopy) {
        for (const Scaled& s : it->second.scaled) {
            if (s.texture != op.texture) continue;
            if (s.changedFrame != frame_) return all;
            // A resampled copy is drawn at one pixel per pixel, so its changed rect needs a shift
            // but no scaling.
            SDL_Rect r{static_cast<int>(op.dst.x) + s.changed.x, static_cast<int>(op.dst.y) + s.changed.y,
                       s.changed.w, s.changed.h};
            return Intersect(r, op.clip);
        }
        return all;
    }
    // A scaled blit with linear filtering spreads a texel over a texel's width on either side.
    const int margin = 2 + static_cast<int>(std::ceil(std::max(op.dst.w / op.src.w, op.dst.h / op.src.h)));
    // Without an upload this frame the stored rect belongs to an older change and says nothing
    // about this one.
    if (it->second.changedFrame != frame_ || it->second.whole) return all;
    const SDL_Rect& c = it->second.changed;
    // A texture 100 texels wide drawn 200 wide at x 50, with texels 10 to 14 changed, gives a span
    // from 70 to 80. If the height is doubled too, the margin is 2 + 2 = 4 and the repaint runs
    // from 66 to 84.
    const float kx = op.dst.w / static_cast<float>(op.src.w), ky = op.dst.h / static_cast<float>(op.src.h);
    SDL_FRect r{op.dst.x + static_cast<float>(c.x - op.src.x) * kx,
                op.dst.y + static_cast<float>(c.y - op.src.y) * ky, static_cast<float>(c.w) * kx,
                static_cast<float>(c.h) * ky};
    return Intersect(Cover(r, margin), op.clip);
}

SDL_Rect SdlRenderer::Damage() const {
    // Two pixels around dst leave room for soft edges and filtering; the clip then cuts off what
    // cannot show.
    auto bounds = [](const Op& op) { return Intersect(Cover(op.dst, 2), op.clip); };
    SDL_Rect damage{0, 0, 0, 0};
    // A texture uploaded whole this frame is new (its SDL texture may even sit at a recycled
    // address), so what shows it is repainted even when its operation looks the same.
    for (const Op& op : ops_) {
        if (!op.source) continue;
        auto it = textures_.find(op.source);
        if (it == textures_.end()) continue;
        bool fresh = it->second.changedFrame == frame_ && it->second.whole;
        // What is drawn is the copy, not its source, so the copy's own stamps decide. A source
        // uploaded whole earlier can still get a new copy now, at a new size.
        if (op.scaledCopy)
            for (const Scaled& s : it->second.scaled)
                if (s.texture == op.texture)
                    fresh = s.changedFrame == frame_ && s.changed.w == s.width && s.changed.h == s.height;
        if (fresh) damage = Union(damage, bounds(op));
    }
    // With equal counts the ops are compared place by place, so a moved or recoloured shape costs
    // just its own area.
    if (ops_.size() == previous_.size()) {
        for (size_t i = 0; i < ops_.size(); ++i) {
            const Op& now = ops_[i];
            const Op& before = previous_[i];
            if (now == before) continue;
            // Giving the old op the new version and comparing again separates a change of pixels
            // from a change of place, colour or clip.
            Op sameVersion = before;
            sameVersion.version = now.version;
            if (now.source && sameVersion == now) {
                damage = Union(damage, ChangedPart(now)); // only the texture's pixels changed
            } else {
                // Both places count: the new one has to be painted and the old one cleared of what
                // stood there.
                damage = Union(damage, bounds(now));
                damage = Union(damage, bounds(before));
            }
        }
        return damage;
    }
    // Operations appeared or went away: everything between the common start and end changed.
    size_t prefix = 0;
    // Going from A B C D to A B X C D finds a prefix of 2 and a suffix of 2, so just X is
    // repainted. Comparing place by place would have marked C and D too.
    const size_t n = ops_.size(), m = previous_.size();
    while (prefix < n && prefix < m && ops_[prefix] == previous_[prefix])
        ++prefix;
    size_t suffix = 0;
    // The prefix is subtracted from both limits so that no op is counted at both ends. From A A to
    // A the prefix is 1 and the suffix 0, which leaves one old A as damage.
    while (suffix < n - prefix && suffix < m - prefix && ops_[n - 1 - suffix] == previous_[m - 1 - suffix])
        ++suffix;
    for (size_t i = prefix; i < n - suffix; ++i)
        damage = Union(damage, bounds(ops_[i]));
    for (size_t i = prefix; i < m - suffix; ++i)
        damage = Union(damage, bounds(previous_[i]));
    return damage;
}

// ---- Playing the list --------------------------------------------------------------------

void SdlRenderer::Play(const Op& op, SDL_Rect clip) {
    // clip is already cut down to the damaged area by Draw, so painting cannot spill over pixels
    // that are not being rebuilt.
    SDL_RenderSetClipRect(renderer_, &clip);
    switch (op.kind) {
    case DrawKind::Fill: {
        SDL_Color c = ToSdl(op.color);
        // An opaque colour replaces the pixels without blending, which gives the same result with
        // less work.
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_Rect r = Round(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h);
        SDL_RenderFillRect(renderer_, &r);
        break;
    }
    case DrawKind::Gradient:
        PlayGradient(op);
        break;
    case DrawKind::Image:
    case DrawKind::Text: {
        SDL_Color c = ToSdl(op.color);
        // Modulation stays on an SDL texture after the call, and several ops can share one
        // texture, so both values are set before each copy.
        SDL_SetTextureColorMod(op.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(op.texture, c.a);
        // A text block is drawn from its whole texture; an image uses the source rect set in
        // Prepare.
        SDL_RenderCopyF(renderer_, op.texture, op.kind == DrawKind::Image ? &op.src : nullptr, &op.dst);
        break;
    }
    case DrawKind::Shape:
        // Flat cards, tiles and coins are rectangle fills and cached antialiased discs: cheap on
        // any renderer, and in software far cheaper than triangles.
        if (!op.texture && !HasGradient(op.top)) {
            if (op.style == ImageStyle::Rounded) {
                PlayRounded(op);
                break;
            }
            // Declines ellipses, very large circles and discs that could not be made; those fall
            // through to the mesh.
            if (PlayDisc(op)) break;
        }
        PlayMesh(op);
        break;
    }
}

// Gives a white antialiased disc of this diameter from the cache, made on first use. Null when SDL
// cannot create the texture; the failure is not remembered, so the next call tries again.
SDL_Texture* SdlRenderer::Disc(int diameter) {
    auto it = discs_.find(diameter);
    if (it == discs_.end()) {
        std::vector<std::uint32_t> px(static_cast<size_t>(diameter) * diameter);
        const float r = diameter * 0.5f;
        for (int y = 0; y < diameter; ++y)
            for (int x = 0; x < diameter; ++x) {
                float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
                // Coverage falls from 1 to 0 across the one pixel around the edge. With diameter
                // 10, the pixel at 8,1 lies 4.95 from the centre and gets 0.55, while the corner
                // pixel at 0,0 lies 6.36 away and gets 0.
                float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
                // Colour stays white even where alpha is 0, so colour modulation can give the disc
                // any tint.
                px[static_cast<size_t>(y) * diameter + x] =
                    std::uint32_t(Texture::ToByte(cover)) << 24 | 0xFFFFFFu;
            }
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           diameter, diameter);
        if (!t) return nullptr;
        SDL_UpdateTexture(t, nullptr, px.data(), diameter * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = discs_.emplace(diameter, DiscEntry{t, 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void SdlRenderer::PlayRounded(const Op& op) {
    // On whole pixels: a cross of two rectangles and four disc quarters, none overlapping, so a
    // translucent card has no seams.
    SDL_Rect r = Round(op.dst.x, op.dst.y, op.dst.x + op.dst.w, op.dst.y + op.dst.h);
    if (Empty(r)) return;
    // Half the shorter side is the limit, since beyond it the corner pieces would overlap and a
    // translucent card would show darker patches.
    int radius = std::clamp(static_cast<int>(std::lround(op.radius)), 0, std::min(r.w, r.h) / 2);
    SDL_Color c = ToSdl(op.color);
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_Texture* disc = radius > 0 ? Disc(2 * radius) : nullptr;
    // With no radius, or no disc to be had, the card is drawn with square corners rather than left
    // out.
    if (!disc) {
        SDL_RenderFillRect(renderer_, &r);
        return;
    }
    // For a card of 100 x 60 with radius 10 the parts are a middle of 100 x 40 and two bars of 80
    // x 10, which leave four 10 x 10 corners for the disc.
    const SDL_Rect parts[3] = {{r.x, r.y + radius, r.w, r.h - 2 * radius},
                               {r.x + radius, r.y, r.w - 2 * radius, radius},
                               {r.x + radius, r.y + r.h - radius, r.w - 2 * radius, radius}};
    for (const SDL_Rect& p : parts)
        if (!Empty(p)) SDL_RenderFillRect(renderer_, &p);
    SDL_SetTextureColorMod(disc, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(disc, c.a);
    for (int k = 0; k < 4; ++k) {
        // k counts the quarters left to right, then top to bottom. The disc is two radii wide, so
        // each quarter is copied without scaling.
        int qx = k % 2, qy = k / 2;
        SDL_Rect src{qx * radius, qy * radius, radius, radius};
        SDL_Rect dst{qx ? r.x + r.w - radius : r.x, qy ? r.y + r.h - radius : r.y, radius, radius};
        SDL_RenderCopy(renderer_, disc, &src, &dst);
    }
}

bool SdlRenderer::PlayDisc(const Op& op) {
    if (std::fabs(op.dst.w - op.dst.h) >= 1) return false; // an ellipse: triangles
    // The diameter comes from the rounded left and right edges and is used for the height too,
    // which keeps the disc round and on whole pixels.
    int x0 = static_cast<int>(std::lround(op.dst.x)), y0 = static_cast<int>(std::lround(op.dst.y));
    int d = static_cast<int>(std::lround(op.dst.x + op.dst.w)) - x0;
    // At 2048 pixels a cached disc already takes 16 MB; larger circles are left to the mesh.
    if (d <= 0 || d > 2048) return false;
    SDL_Texture* disc = Disc(d);
    if (!disc) return false;
    SDL_Color c = ToSdl(op.color);
    SDL_SetTextureColorMod(disc, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(disc, c.a);
    SDL_Rect dst{x0, y0, d, d};
    SDL_RenderCopy(renderer_, disc, nullptr, &dst);
    return true;
}

void SdlRenderer::PlayGradient(const Op& op) {
    // Horizontal bands, one per 8-bit step of the largest channel change: the same picture as
    // interpolated vertex colours, at the cost of a few rectangle fills (cheap in software too).
    SDL_Color a = ToSdl(op.color), b = ToSdl(op.top);
    int levels =
        std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
    // There are no more bands than whole pixel rows, and at least one. A change of 20 steps over
    // 300 pixels gives 21 bands of about 14 pixels.
    int bands = std::clamp(levels + 1, 1, std::max(1, static_cast<int>(op.dst.h)));
    const float x0 = op.dst.x, x1 = op.dst.x + op.dst.w, bottom = op.dst.y + op.dst.h;
    for (int i = 0; i < bands; ++i) {
        // The upper edge of a band and the lower edge of the next come from the same expression
        // and round alike, so translucent bands neither overlap nor leave gaps.
        float yLow = bottom - op.dst.h * static_cast<float>(i) / bands;
        float yHigh = bottom - op.dst.h * static_cast<float>(i + 1) / bands;
        // The first band has exactly the bottom colour and the last exactly the top one. A single
        // band takes the middle, which also avoids dividing by zero.
        SDL_Color c = ToSdl(Mix(op.color, op.top, bands == 1 ? 0.5f : static_cast<float>(i) / (bands - 1)));
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_Rect r = Round(x0, yHigh, x1, yLow);
        SDL_RenderFillRect(renderer_, &r);
    }
}

void SdlRenderer::PlayMesh(const Op& op) {
    // A convex outline as a fan from the centre plus a one-pixel fringe that fades to transparent
    // outside the edge: antialiased corners and circles with any tint, gradient or texture.
    const float x0 = op.dst.x, y0 = op.dst.y, w = op.dst.w, h = op.dst.h, y1 = y0 + h;
    // Shapes thinner than half a pixel are skipped, which also keeps w and h usable as divisors
    // below.
    if (w < 0.5f || h < 0.5f) return;
    const bool gradient = HasGradient(op.top);
    vertices_.clear();
    indices_.clear();
    auto add = [&](float x, float y, float alpha) {
        // t is 0 at the bottom and 1 at the top, matching PlayGradient. Fringe points lie slightly
        // outside the shape, hence the clamping here and for the texture coordinates, which makes
        // the fringe repeat the edge's colour.
        float t = gradient ? Clamp01((y1 - y) / h) : 0;
        SDL_Vertex v;
        v.position = {x, y};
        v.color = ToSdl(gradient ? Mix(op.color, op.top, t) : op.color, alpha);
        v.tex_coord = {std::clamp((x - x0) / w, 0.0f, 1.0f), std::clamp((y - y0) / h, 0.0f, 1.0f)};
        vertices_.push_back(v);
    };
    const float cx = x0 + w * 0.5f, cy = y0 + h * 0.5f;
    add(cx, cy, 1); // index 0, unused by the triangles; keeps the ring's indices simple
    constexpr float pi = std::numbers::pi_v<float>;
    if (op.style == ImageStyle::Circle) {
        const float rx = w * 0.5f, ry = h * 0.5f;
        // About 1.2 points per pixel of rx + ry: a circle 40 pixels wide gets 48. The limits keep
        // tiny circles round and large ones affordable.
        int n = std::clamp(static_cast<int>((rx + ry) * 1.2f), 24, 256);
        for (int i = 0; i < n; ++i) {
            float ang = 2 * pi * static_cast<float>(i) / static_cast<float>(n);
            float c = std::cos(ang), s = std::sin(ang);
            // The ellipse's outward normal, for a fringe of the same width all round.
            float nx = c / rx, ny = s / ry, len = std::sqrt(nx * nx + ny * ny);
            nx /= len, ny /= len;
            float px = cx + rx * c, py = cy + ry * s;
            // Each ring point adds two vertices, half a pixel inside the edge at full alpha and
            // half a pixel outside at zero. The index arithmetic below depends on this order.
            add(px - nx * 0.5f, py - ny * 0.5f, 1);
            add(px + nx * 0.5f, py + ny * 0.5f, 0);
        }
    } else {
        // At least half a pixel, so that the inner ring's radius of r - 0.5 does not turn
        // negative, and at most half the shorter side.
        const float r = std::min(std::max(op.radius, 0.5f), std::min(w, h) * 0.5f);
        // A radius of 12 gives 7 steps, so 8 points per corner.
        const int steps = std::clamp(static_cast<int>(r / 3) + 3, 3, 24);
        // The corners follow one another in the direction of growing angle, so the points form one
        // closed ring and the straight sides arise between the last point of a corner and the
        // first of the next.
        const float corners[4][3] = {{x0 + w - r, y0 + h - r, 0}, // bottom-right, angles 0..90 (y down)
                                     {x0 + r, y0 + h - r, 0.5f * pi},
                                     {x0 + r, y0 + r, pi},
                                     {x0 + w - r, y0 + r, 1.5f * pi}};
        for (const auto& k : corners) {
            for (int i = 0; i <= steps; ++i) {
                float ang = k[2] + 0.5f * pi * static_cast<float>(i) / static_cast<float>(steps);
                float c = std::cos(ang), s = std::sin(ang);
                add(k[0] + c * (r - 0.5f), k[1] + s * (r - 0.5f), 1);
                add(k[0] + c * (r + 0.5f), k[1] + s * (r + 0.5f), 0);
            }
        }
    }
    // After the centre come pairs: ring point i has its inner vertex at 1 + 2i and its outer one
    // at 2 + 2i.
    const int n = (static_cast<int>(vertices_.size()) - 1) / 2;
    auto inner = [](int i) { return 1 + 2 * i; };
    // The fringe: a thin quad per edge.
    for (int i = 0; i < n; ++i) {
        // The last point wraps to the first, which closes the fringe.
        int j = (i + 1) % n;
        indices_.insert(indices_.end(), {inner(i), 2 + 2 * i, 2 + 2 * j, inner(i), 2 + 2 * j, inner(j)});
    }
    // The inside as a zig-zag from the top down: each triangle is a low slice, where a fan from
    // the centre would give long thin triangles whose bounding boxes a software rasteriser scans.
    int top = 0;
    for (int i = 1; i < n; ++i)
        if (vertices_[static_cast<size_t>(inner(i))].position.y <
            vertices_[static_cast<size_t>(inner(top))].position.y)
            top = i;
    int a = top, b = top, na = (top + 1) % n, nb = (top - 1 + n) % n;
    for (int k = 0; k < n - 2; ++k) {
        if (vertices_[static_cast<size_t>(inner(na))].position.y <
            vertices_[static_cast<size_t>(inner(nb))].position.y) {
            indices_.insert(indices_.end(), {inner(a), inner(na), inner(b)});
            a = na, na = (a + 1) % n;
        } else {
            indices_.insert(indices_.end(), {inner(a), inner(nb), inner(b)});
            b = nb, nb = (b - 1 + n) % n;
        }
    }
    if (op.texture) {
        // The tint is already in the vertex colours. An earlier image op may have left its own
        // modulation on this texture, and it would be applied on top.
        SDL_SetTextureColorMod(op.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(op.texture, 255);
    }
    // Blending is needed even for an opaque colour, because the fringe fades out through vertex
    // alpha.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, op.texture, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

} // namespace sw
