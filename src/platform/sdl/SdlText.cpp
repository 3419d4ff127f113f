/*
 * Turns text requests into wrapped white blocks, held as cached textures or handed out as plain
 * pixels. On a cache miss, Get goes through Render to RenderSurface, which picks a size with
 * FittedSize, lays the text out with LayoutWith and draws it line by line. Pixels shares that path
 * from RenderSurface on, but bypasses the renderer and the cache. Fonts are opened on demand over
 * file bytes that are read once and stay in the object. EndFrame moves the frame counter by which
 * cached blocks age, so without it nothing is dropped.
 */
#include "platform/sdl/SdlText.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <functional>

namespace sw {

namespace {

// A request at or below this size is not shrunk; the lower end of the search itself comes from
// SmallestPixelSize.
constexpr int kMinPixelSize = 6;
constexpr int kMaxPixelSize = 1024;
// Checked between paragraphs only, so one long wrapped paragraph can carry the count past it.
constexpr int kMaxLines = 200;
constexpr std::uint64_t kKeepFrames = 120; // a block unused this long is dropped
constexpr size_t kMaxFonts = 48;

// Byte length of the UTF-8 sequence starting with c (1 for a stray continuation byte).
size_t Utf8Length(unsigned char c) {
    // Tested from the highest lead byte down: 0xE2 is also above 0xC0, but has to give 3.
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Collects the result of several paragraphs: the wrap functions append lines and only ever raise
// widest, which is in pixels.
struct Laid {
    std::vector<std::string> lines;
    int widest = 0;
    bool brokeWord = false; // a word wider than the box had to be split
};

int TextWidth(TTF_Font* font, const std::string& s) {
    if (s.empty()) return 0;
    int w = 0, h = 0;
    // A string that cannot be measured counts as width 0, and so as fitting.
    if (TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Splits a word too wide for the box into pieces that fit, by code point.
void BreakWord(TTF_Font* font, const std::string& word, int width, Laid& out, std::string& rest) {
    std::string piece;
    size_t i = 0;
    while (i < word.size()) {
        // The clamp keeps a sequence cut off at the end of the word from running past it.
        size_t len = std::min(Utf8Length(static_cast<unsigned char>(word[i])), word.size() - i);
        std::string next = piece + word.substr(i, len);
        // A single code point wider than the box is still taken; without the empty test a blank
        // line would be pushed before it.
        if (!piece.empty() && TextWidth(font, next) > width) {
            out.widest = std::max(out.widest, TextWidth(font, piece));
            out.lines.push_back(piece);
            piece = word.substr(i, len);
        } else {
            piece = std::move(next);
        }
        i += len;
    }
    // The last piece is not pushed: it becomes the caller's current line, so the words after it
    // can join it.
    rest = piece;
    out.brokeWord = true;
}

// Greedy wrapping of one paragraph at the width: as many words on a line as fit.
void WrapParagraph(TTF_Font* font, const std::string& para, int width, Laid& out) {
    std::string line;
    size_t p = 0;
    // p may equal the size, after a trailing space or for an empty paragraph; substr then gives an
    // empty word and the loop ends.
    while (p <= para.size()) {
        size_t sp = para.find(' ', p);
        std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
        // Runs of spaces give empty words, which are skipped, so spaces collapse to one and
        // leading ones vanish.
        if (!word.empty()) {
            std::string candidate = line.empty() ? word : line + " " + word;
            int w = TextWidth(font, candidate);
            if (w <= width) {
                line = std::move(candidate);
            } else {
                if (!line.empty()) {
                    out.widest = std::max(out.widest, TextWidth(font, line));
                    out.lines.push_back(line);
                    line.clear();
                }
                if (TextWidth(font, word) > width)
                    BreakWord(font, word, width, out, line);
                else
                    line = word;
            }
        }
        if (sp == std::string::npos) break;
        p = sp + 1;
    }
    // Pushed even when empty, so a blank paragraph keeps its line of height.
    out.widest = std::max(out.widest, TextWidth(font, line));
    out.lines.push_back(line);
}

// Wraps a paragraph into as few lines as the width allows, with the lines as even as they can be:
// the narrowest width that still gives that many lines, so no short word is left alone on the last.
void WrapBalanced(TTF_Font* font, const std::string& para, int width, Laid& out) {
    Laid greedy;
    WrapParagraph(font, para, width, greedy);
    const size_t count = greedy.lines.size();
    // A single line has nothing to even out, and once a word is split a narrower width would only
    // split more.
    if (count < 2 || greedy.brokeWord) {
        out.lines.insert(out.lines.end(), greedy.lines.begin(), greedy.lines.end());
        out.widest = std::max(out.widest, greedy.widest);
        out.brokeWord = out.brokeWord || greedy.brokeWord;
        return;
    }
    // The search runs between an even share and the greedy width. With 3 lines and a widest of 300
    // it covers 100 to 300 and tries 200 first: if that still gives 3 lines hi becomes 200,
    // otherwise lo becomes 201.
    int lo = greedy.widest / static_cast<int>(count), hi = greedy.widest;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        Laid trial;
        WrapParagraph(font, para, mid, trial);
        if (trial.lines.size() == count && !trial.brokeWord)
            hi = mid;
        else
            lo = mid + 1;
    }
    Laid even;
    // hi is either the greedy width or a width that passed the trial, so the line count is
    // unchanged.
    WrapParagraph(font, para, hi, even);
    out.lines.insert(out.lines.end(), even.lines.begin(), even.lines.end());
    out.widest = std::max(out.widest, even.widest);
}

// balance: even lines (what is drawn); without it the greedy lines, which take as many lines and as
// much height, for the fit tests.
Laid LayoutWith(TTF_Font* font, const SdlText::Request& r, bool balance = false) {
    Laid out;
    size_t start = 0;
    const std::string& text = r.text;
    // Using <= gives an empty text one line and "a\n" two, so the result has at least one line;
    // RenderSurface relies on that.
    while (start <= text.size() && static_cast<int>(out.lines.size()) < kMaxLines) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        para.erase(std::remove(para.begin(), para.end(), '\r'), para.end());
        if (!r.wrap || r.boxWidth <= 0) {
            out.widest = std::max(out.widest, TextWidth(font, para));
            out.lines.push_back(para);
        } else if (balance) {
            WrapBalanced(font, para, r.boxWidth, out);
        } else {
            WrapParagraph(font, para, r.boxWidth, out);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

} // namespace

SdlText::SdlText(SDL_Renderer* renderer, std::string fontDir, std::string fallbackDir)
    : renderer_(renderer), fontDir_(std::move(fontDir)), fallbackDir_(std::move(fallbackDir)) {
    // Kept so that Font can refuse to open anything and the destructor quits only what was
    // started.
    ttfInit_ = TTF_Init() == 0;
}

// Textures belong to the renderer, so this object has to go before it does. Fonts are closed
// before TTF_Quit.
SdlText::~SdlText() {
    for (auto& [key, entry] : cache_)
        if (entry.block.texture) SDL_DestroyTexture(entry.block.texture);
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    if (ttfInit_) TTF_Quit();
}

void SdlText::LogOnce(const std::string& line) {
    if (std::find(logged_.begin(), logged_.end(), line) != logged_.end()) return;
    logged_.push_back(line);
    if (log_) log_->Write(line);
}

const SdlText::FontFile* SdlText::File(bool bold) {
    if (!filesLoaded_) {
        // Set before loading, so a failed search is not repeated on later calls.
        filesLoaded_ = true;
        auto load = [this](FontFile& f, const char* name) {
            for (const std::string& dir : {fontDir_, fallbackDir_}) {
                if (dir.empty()) continue;
                std::string path = JoinPath(dir, name);
                auto bytes = ReadWholeFile(path);
                if (!bytes || bytes->empty()) continue;
                // Open fonts read from this buffer for as long as they live, so it must not change
                // after loading.
                f.bytes.assign(bytes->begin(), bytes->end());
                f.path = path;
                return;
            }
        };
        load(bold_, "NotoSans-Bold.ttf");
        load(regular_, "NotoSans-Regular.ttf");
        if (bold_.bytes.empty() && regular_.bytes.empty())
            LogOnce("text not drawn: no NotoSans font in " +
                    (fontDir_.empty() ? std::string("(no font folder)") : fontDir_));
    }
    // One weight stands in for the other.
    const FontFile& want = bold ? bold_ : regular_;
    const FontFile& other = bold ? regular_ : bold_;
    if (!want.bytes.empty()) return &want;
    if (!other.bytes.empty()) return &other;
    return nullptr;
}

bool SdlText::HasFont() const {
    // The first call may read the files, hence the cast. Either weight gives the same answer,
    // since File substitutes one for the other.
    return const_cast<SdlText*>(this)->File(true) != nullptr;
}

TTF_Font* SdlText::Font(bool bold, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Size 24 gives 48 for regular and 49 for bold.
    std::uint32_t key = static_cast<std::uint32_t>(pixelSize) << 1 | (bold ? 1u : 0u);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!ttfInit_) {
        LogOnce(std::string("text not drawn: SDL_ttf did not start: ") + TTF_GetError());
        return nullptr;
    }
    const FontFile* file = File(bold);
    if (!file) return nullptr;
    // A full table is emptied at once, which invalidates every font pointer handed out before.
    // Callers must not hold one across another call to Font.
    if (fonts_.size() >= kMaxFonts) {
        for (auto& [k, f] : fonts_)
            TTF_CloseFont(f);
        fonts_.clear();
    }
    SDL_RWops* rw = SDL_RWFromConstMem(file->bytes.data(), static_cast<int>(file->bytes.size()));
    // The 1 makes SDL_ttf free rw, also when opening fails.
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!font) {
        LogOnce("text not drawn: cannot open font " + file->path + ": " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[key] = font;
    return font;
}

std::vector<std::string> SdlText::Layout(const Request& request, int pixelSize, int* widest) {
    TTF_Font* font = Font(request.bold, pixelSize);
    if (!font) return {};
    // Uses the given size without shrinking, and the balanced lines, as drawing does.
    Laid laid = LayoutWith(font, request, true);
    if (widest) *widest = laid.widest;
    return laid.lines;
}

bool SdlText::FitsAtSmallest(const Request& r) {
    const int size = std::clamp(r.pixelSize, 1, kMaxPixelSize);
    return Fits(r, r.shrinkToFit ? SmallestPixelSize(size) : size);
}

bool SdlText::Fits(const Request& r, int pixelSize) {
    TTF_Font* font = Font(r.bold, pixelSize);
    // Without a font no size is better than another, so the search for a smaller one is not
    // started.
    if (!font) return true;
    Laid laid = LayoutWith(font, r);
    // A split word counts as not fitting, so text shrinks before its words are broken.
    if (laid.brokeWord) return false;
    if (r.boxWidth > 0 && laid.widest > r.boxWidth) return false;
    // Three lines with a skip of 30 and a font height of 27 need 90 - 3 = 87 pixels.
    int height = static_cast<int>(laid.lines.size()) * TTF_FontLineSkip(font);
    // The last line's gap under the descender does not need to fit.
    height -= TTF_FontLineSkip(font) - TTF_FontHeight(font);
    return r.boxHeight <= 0 || height <= r.boxHeight;
}

int SdlText::FittedSize(const Request& r) {
    int size = std::clamp(r.pixelSize, 1, kMaxPixelSize);
    if (r.shrinkToFit && size > kMinPixelSize && !Fits(r, size)) {
        // The largest size that fits, down to a floor where text stays legible.
        int lo = SmallestPixelSize(size), hi = size - 1, best = lo;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (Fits(r, mid))
                best = mid, lo = mid + 1;
            else
                hi = mid - 1;
        }
        size = best;
    }
    return size;
}

SDL_Surface* SdlText::RenderSurface(const Request& r, int* pixelSize) {
    const int size = FittedSize(r);
    if (pixelSize) *pixelSize = size;
    // Fetched only after FittedSize, whose trials may have emptied the font table.
    TTF_Font* font = Font(r.bold, size);
    if (!font) return nullptr;
    Laid laid = LayoutWith(font, r, true);
    const int skip = TTF_FontLineSkip(font);
    std::vector<SDL_Surface*> lines;
    int width = 0;
    for (const auto& line : laid.lines) {
        // Empty lines stay in the list as null, so the index still gives each line's vertical
        // position.
        SDL_Surface* s = line.empty()
                             ? nullptr
                             : TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (s) width = std::max(width, s->w);
        lines.push_back(s);
    }
    const int height = static_cast<int>(lines.size() - 1) * skip + TTF_FontHeight(font);
    SDL_Surface* all = nullptr;
    // A text with only empty lines has width 0 and yields no surface.
    if (width > 0 && height > 0) {
        all = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (all) {
            // Transparent but white, so linear filtering does not darken the edges of the glyphs.
            SDL_FillRect(all, nullptr, 0x00FFFFFF);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (!lines[i]) continue;
                // Lines are aligned within the widest line, not within the request's box; placing
                // the block is up to the caller.
                int x = r.align == HAlign::Left    ? 0
                        : r.align == HAlign::Right ? width - lines[i]->w
                                                   : (width - lines[i]->w) / 2;
                SDL_Rect dst{x, static_cast<int>(i) * skip, lines[i]->w, lines[i]->h};
                // Copies the alpha as it is instead of blending it into the transparent
                // background.
                SDL_SetSurfaceBlendMode(lines[i], SDL_BLENDMODE_NONE);
                SDL_BlitSurface(lines[i], nullptr, all, &dst);
            }
        }
    }
    for (SDL_Surface* s : lines)
        if (s) SDL_FreeSurface(s);
    return all;
}

SdlText::Block SdlText::Render(const Request& r) {
    Block block;
    SDL_Surface* all = RenderSurface(r, &block.pixelSize);
    if (!all) return block;
    block.texture = SDL_CreateTextureFromSurface(renderer_, all);
    if (block.texture) {
        SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(block.texture, SDL_ScaleModeLinear);
        block.width = all->w;
        block.height = all->h;
    } else {
        LogOnce(std::string("text not drawn: ") + SDL_GetError());
    }
    SDL_FreeSurface(all);
    return block;
}

std::optional<Texture> SdlText::Pixels(const Request& r) {
    if (!File(r.bold)) return std::nullopt;
    SDL_Surface* all = RenderSurface(r, nullptr);
    if (!all) return std::nullopt;
    Texture out(all->w, all->h);
    SDL_LockSurface(all);
    for (int y = 0; y < all->h; ++y) {
        // Rows are stepped by pitch in bytes, since a row may be padded beyond its width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(all->pixels) + static_cast<std::ptrdiff_t>(y) * all->pitch);
        for (int x = 0; x < all->w; ++x) // ARGB8888: alpha in the top byte; the texture's rows run bottom-up
            out.SetPixel(x, all->h - 1 - y, {1, 1, 1, static_cast<float>(row[x] >> 24) / 255.0f});
    }
    SDL_UnlockSurface(all);
    SDL_FreeSurface(all);
    return out;
}

const SdlText::Block* SdlText::Get(const Request& request) {
    if (auto it = cache_.find(request); it != cache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second.block;
    }
    if (!File(request.bold)) return nullptr;
    Entry e;
    // Stored even when the texture is null, so an empty text is not laid out again each frame.
    e.block = Render(request);
    e.lastUsed = frame_;
    auto [it, inserted] = cache_.emplace(request, e);
    // Map entries do not move when others are added, so the pointer holds until EndFrame drops the
    // block.
    return &it->second.block;
}

void SdlText::EndFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        // With a sweep every 30 frames, a block last used in frame 10 survives frame 120 (130 is
        // not below 120) and goes at 150. Adding to lastUsed avoids an unsigned wrap in the first
        // frames.
        if (it->second.lastUsed + kKeepFrames < frame_) {
            if (it->second.block.texture) SDL_DestroyTexture(it->second.block.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace sw
