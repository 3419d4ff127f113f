/*
 * Turns text requests into bitmaps by drawing them on a 2D canvas. On a cache miss Get creates and
 * binds a GL texture, and sw_text_render wraps, shrinks and draws the text, then uploads it into
 * whatever texture is bound. Pixels skips the cache and GL: it draws on a second canvas, from
 * which sw_text_alpha must copy the alpha before the next such draw replaces it. Get stamps
 * entries with the frame counter that EndFrame advances, which is how unused textures age out.
 */
#include "platform/web/WebText.h"

#include <emscripten.h>

#include <vector>

namespace sw {

namespace {
// Counted in EndFrame calls. The sweep runs on every 30th, so a block goes 121 to 150 frames after
// its last Get.
constexpr std::uint64_t kKeepFrames = 120;
}

// Lays out and draws the block on a shared 2D canvas and, with upload, puts it into the bound GL
// texture. Returns width << 16 | height (0 for nothing drawn).
// clang-format off
EM_JS(int, sw_text_render, (const char* utf8, int size, int boxW, int boxH, int bold, int wrap, int shrink, int align, int upload), {
    // Blocks read back on the CPU (the share card) have a canvas of their own, one made for reading.
    const all = Module.swText || (Module.swText = {});
    const T = all[upload ? "gl" : "cpu"] || (all[upload ? "gl" : "cpu"] = {canvas: document.createElement("canvas")});
    const ctx = T.ctx || (T.ctx = T.canvas.getContext("2d", {willReadFrequently: !upload}));
    const text = UTF8ToString(utf8);
    const family = Module.swFontFamily || "sans-serif";
    const fontAt = (px) => (bold ? "bold " : "") + px + "px " + family;
    const metrics = (px) => {
        ctx.font = fontAt(px);
        const m = ctx.measureText("Hg");
        const ascent = Math.ceil(m.fontBoundingBoxAscent || px * 1.07);
        const descent = Math.ceil(m.fontBoundingBoxDescent || px * 0.29);
        return {ascent: ascent, height: ascent + descent};
    };
    // Greedy wrapping of one paragraph at width w; with balance, the narrowest width that keeps its
    // line count (even lines, no short word alone on the last), as the desktop's text layout does.
    const layout = (px, balance) => {
        ctx.font = fontAt(px);
        const width = (s) => s.length ? ctx.measureText(s).width : 0;
        const wrapAt = (para, w) => {
            const o = {lines: [], widest: 0, broke: false};
            const push = (line) => { o.lines.push(line); o.widest = Math.max(o.widest, width(line)); };
            let line = "";
            for (const word of para.split(" ")) {
                // Runs of spaces collapse when wrapping. A paragraph without words still pushes
                // one empty line below, so blank lines keep their height.
                if (!word.length) continue;
                const candidate = line.length ? line + " " + word : word;
                if (width(candidate) <= w) { line = candidate; continue; }
                if (line.length) push(line);
                line = "";
                if (width(word) > w) {
                    // Makes fits() reject this size, so shrinking continues until no word has to
                    // be split, if such a size is in range.
                    o.broke = true;
                    let piece = "";
                    for (const ch of Array.from(word)) {
                        // The length check gives every piece at least one code point, even in a
                        // box narrower than a single glyph.
                        if (piece.length && width(piece + ch) > w) { push(piece); piece = ch; }
                        else piece += ch;
                    }
                    // The last piece stays open, so the next word can still join it on the same
                    // line.
                    line = piece;
                } else {
                    line = word;
                }
            }
            push(line);
            return o;
        };
        const out = {lines: [], widest: 0, broke: false};
        for (const raw of text.split(String.fromCharCode(10))) {
            // Dropping carriage returns makes CR LF count as one line break.
            const para = raw.split(String.fromCharCode(13)).join("");
            if (!wrap || boxW <= 0) { out.lines.push(para); out.widest = Math.max(out.widest, width(para)); continue; }
            let laid = wrapAt(para, boxW);
            if (balance && laid.lines.length >= 2 && !laid.broke) {
                const count = laid.lines.length;
                // Binary search between a perfectly even split and the current widest line: two
                // lines with a widest of 300 search 150 to 300. hi always holds a width that keeps
                // the line count without splitting a word.
                let lo = Math.floor(laid.widest / count), hi = Math.ceil(laid.widest);
                while (lo < hi) {
                    const mid = (lo + hi) >> 1;
                    const trial = wrapAt(para, mid);
                    if (trial.lines.length === count && !trial.broke) hi = mid; else lo = mid + 1;
                }
                laid = wrapAt(para, hi);
            }
            out.lines.push(...laid.lines);
            out.widest = Math.max(out.widest, laid.widest);
            out.broke = out.broke || laid.broke;
        }
        return out;
    };
    const fits = (px) => {
        const laid = layout(px);
        if (laid.broke) return false;
        if (boxW > 0 && laid.widest > boxW) return false;
        return boxH <= 0 || laid.lines.length * metrics(px).height <= boxH;
    };
    let px = Math.max(1, Math.min(1024, size));
    if (shrink && px > 6 && !fits(px)) {
        // The floor is a quarter of the size but at least 6: 40 searches 10 to 39, 20 searches 6
        // to 19. best starts at the floor, so text that fits nowhere is drawn there and overflows
        // its box.
        let lo = Math.min(px, Math.max(6, px >> 2)), hi = px - 1, best = lo;
        while (lo <= hi) {
            const mid = (lo + hi) >> 1;
            if (fits(mid)) { best = mid; lo = mid + 1; } else hi = mid - 1;
        }
        px = best;
    }
    const laid = layout(px, true);
    const m = metrics(px);
    const w = Math.min(4096, Math.ceil(laid.widest));
    const h = Math.min(4096, laid.lines.length * m.height);
    if (w <= 0 || h <= 0) return 0;
    T.canvas.width = w;
    T.canvas.height = h;
    ctx.clearRect(0, 0, w, h);
    ctx.font = fontAt(px);
    ctx.fillStyle = "#fff";
    ctx.textBaseline = "alphabetic";
    ctx.textAlign = align == 0 ? "left" : align == 2 ? "right" : "center";
    const x = align == 0 ? 0 : align == 2 ? w : w / 2;
    laid.lines.forEach((line, i) => ctx.fillText(line, x, i * m.height + m.ascent));
    if (upload) {
        // The canvas's top row becomes the texture's first row, the reverse of the order Pixels
        // produces.
        GLctx.pixelStorei(GLctx.UNPACK_FLIP_Y_WEBGL, false);
        GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, T.canvas);
    }
    return (w << 16) | h;
});
// clang-format on

// The coverage (alpha) of the block last drawn, w x h bytes from its top row down.
// clang-format off
EM_JS(void, sw_text_alpha, (unsigned char* out, int w, int h), {
    const rgba = Module.swText.cpu.ctx.getImageData(0, 0, w, h).data;
    for (let i = 0; i < w * h; i++) HEAPU8[out + i] = rgba[i * 4 + 3];
});
// clang-format on

WebText::~WebText() {
    for (auto& [key, entry] : cache_)
        if (entry.block.texture) glDeleteTextures(1, &entry.block.texture);
}

// A hit binds nothing, while a miss changes the GL_TEXTURE_2D binding, so callers can't rely on
// it. The reference survives later insertions, but only until EndFrame erases the entry.
const WebText::Block& WebText::Get(const Request& r) {
    auto it = cache_.find(r);
    if (it == cache_.end()) {
        Entry entry;
        if (!r.text.empty()) {
            GLuint tex = 0;
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            // There are no mipmaps and sizes are rarely powers of two; GLES2 needs a non-mipmap
            // filter and edge clamping to sample such a texture.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            int packed = sw_text_render(r.text.c_str(), r.pixelSize, r.boxWidth, r.boxHeight, r.bold, r.wrap,
                                        r.shrinkToFit, static_cast<int>(r.align), 1);
            ++rendered_;
            if (packed > 0) {
                // 300 by 40 arrives as 300 << 16 | 40. Sides are capped at 4096, so the packed
                // value stays positive.
                entry.block = {tex, packed >> 16, packed & 0xFFFF};
            } else {
                glDeleteTextures(1, &tex);
            }
        }
        // Empty and undrawable texts are stored too, with texture 0, so they aren't laid out again
        // every frame.
        it = cache_.emplace(r, entry).first;
    }
    it->second.lastUsed = frame_;
    return it->second.block;
}

std::optional<Texture> WebText::Pixels(const Request& r) {
    if (r.text.empty()) return std::nullopt;
    const int packed = sw_text_render(r.text.c_str(), r.pixelSize, r.boxWidth, r.boxHeight, r.bold, r.wrap,
                                      r.shrinkToFit, static_cast<int>(r.align), 0);
    if (packed <= 0) return std::nullopt;
    const int w = packed >> 16, h = packed & 0xFFFF;
    std::vector<unsigned char> alpha(static_cast<std::size_t>(w) * h);
    sw_text_alpha(alpha.data(), w, h);
    Texture out(w, h);
    // With a height of 40, canvas row 0 lands in texture row 39.
    for (int y = 0; y < h; ++y) // the texture's rows run bottom-up
        for (int x = 0; x < w; ++x)
            out.SetPixel(x, h - 1 - y, {1, 1, 1, alpha[static_cast<std::size_t>(y) * w + x] / 255.0f});
    return out;
}

void WebText::EndFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            // The entry holds the only handle to the texture, so it is deleted before the erase.
            if (it->second.block.texture) glDeleteTextures(1, &it->second.block.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace sw
