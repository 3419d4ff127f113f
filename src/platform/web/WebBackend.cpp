#include "platform/web/WebBackend.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

namespace sw {

namespace {

// The viewport in CSS pixels, the pixel ratio in use, the safe-area insets (CSS pixels), read
// through a probe element that carries env(safe-area-inset-*) as its padding, and whether the
// device's main pointer is a finger. The page may choose the pixel ratio (Module.swPixelRatio).
// clang-format off
EM_JS(void, sw_measure, (float maxRatio, float* out), {
    const canvas = document.querySelector("#canvas");
    const rect = canvas.getBoundingClientRect();
    const cssW = rect.width || window.innerWidth, cssH = rect.height || window.innerHeight;
    const chosen = Module.swPixelRatio > 0 ? Module.swPixelRatio : Math.min(window.devicePixelRatio || 1, maxRatio);
    const ratio = Math.max(0.5, chosen);
    const probe = document.createElement("div");
    probe.style.cssText = "position:fixed;visibility:hidden;padding:env(safe-area-inset-top) " +
        "env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
    document.body.appendChild(probe);
    const s = getComputedStyle(probe);
    const inset = [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map((v) => parseFloat(v) || 0);
    probe.remove();
    const coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
    const touch = coarse && (navigator.maxTouchPoints || 0) > 0 ? 1 : 0;
    const values = [cssW, cssH, ratio].concat(inset, [touch]);
    for (let i = 0; i < values.length; i++) HEAPF32[(out >> 2) + i] = values[i];
});
// clang-format on

// clang-format off
EM_JS(float, sw_canvas_css_width, (), {
    const r = document.querySelector("#canvas").getBoundingClientRect();
    return r.width;
});
// clang-format on
// clang-format off
EM_JS(float, sw_canvas_css_height, (), {
    const r = document.querySelector("#canvas").getBoundingClientRect();
    return r.height;
});
// clang-format on

// clang-format off
EM_JS(int, sw_open_url, (const char* url), {
    const w = window.open(UTF8ToString(url), "_blank", "noopener");
    return 1;
});
// clang-format on

// The share card: the Web Share API with the PNG and the text where the browser can share files (a
// phone), else the text to the clipboard and the PNG downloaded. Both answer later; the outcome
// (Module.swShareOutcome) is read once known: 1 shared, 2 the PNG downloaded, 4 the text copied
// (bits), 8 cancelled, 0 nothing worked. A share sheet refused for another reason than the player's
// cancel falls back to the download and the clipboard.
// clang-format off
EM_JS(void, sw_share_card, (const unsigned char* png, int size, const char* text, const char* name), {
    const bytes = HEAPU8.slice(png, png + size);
    const line = UTF8ToString(text), file = UTF8ToString(name);
    Module.swShareOutcome = -1;
    const keep = async () => {
        let outcome = 0;
        if (navigator.clipboard && navigator.clipboard.writeText)
            outcome |= await navigator.clipboard.writeText(line).then(() => 4, () => 0);
        try {
            const url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
            const a = document.createElement("a");
            a.href = url;
            a.download = file;
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(() => URL.revokeObjectURL(url), 10000);
            outcome |= 2;
        } catch (e) { outcome |= 0; }
        return outcome;
    };
    const shared = typeof File === "function" ? new File([bytes], file, { type: "image/png" }) : null;
    let sharing;
    if (shared && navigator.canShare && navigator.share && navigator.canShare({ files: [shared] }))
        sharing = Promise.resolve().then(() => navigator.share({ files: [shared], text: line }))
            .then(() => 1, (e) => (e && e.name === "AbortError" ? 8 : keep()));
    else
        sharing = keep();
    sharing.then((outcome) => { Module.swShareOutcome = outcome; }, () => { Module.swShareOutcome = 0; });
});
// clang-format on

// clang-format off
EM_JS(int, sw_share_outcome, (), {
    const o = Module.swShareOutcome;
    return typeof o === "number" ? o : -1;
});
// clang-format on

WebBackend* Self(void* user) {
    return static_cast<WebBackend*>(user);
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    return Self(user)->HandleTouch(type, e);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    PointerPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerPhase::Down
                         : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerPhase::Up
                                                            : PointerPhase::Move;
    Self(user)->Pointer(phase, static_cast<float>(e->targetX), static_cast<float>(e->targetY));
    return EM_TRUE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* user) {
    // Notches: a line is a third of one, a page three; pixels as a hundred to the notch.
    const double d = e->deltaY;
    const float notches = static_cast<float>(e->deltaMode == DOM_DELTA_LINE   ? d / 3
                                             : e->deltaMode == DOM_DELTA_PAGE ? d * 3
                                                                              : d / 100);
    Self(user)->Wheel(static_cast<float>(e->mouse.targetX), static_cast<float>(e->mouse.targetY), notches);
    return EM_TRUE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    Self(user)->FollowScreen();
    return EM_FALSE;
}

EM_BOOL OnOrientation(int, const EmscriptenOrientationChangeEvent*, void* user) {
    Self(user)->FollowScreen();
    return EM_FALSE;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    WebBackend* b = Self(user);
    if (!b->onKey || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    const std::string key = e->key;
    if (key == "Backspace" || key == "Escape") {
        b->onKey({"", key == "Backspace" ? Key::Backspace : Key::Escape});
        return EM_TRUE;
    }
    // A printable key's name is the character itself (one code point, up to 4 bytes of UTF-8).
    const unsigned char c0 = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    const size_t len = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC0 ? 2 : 1;
    if (!key.empty() && key.size() == len && key != " ") {
        b->onKey({key, Key::None});
        return EM_TRUE;
    }
    return EM_FALSE;
}

} // namespace

ScreenInfo WebBackend::Measure() {
    float m[8] = {};
    sw_measure(kMaxPixelRatio, m);
    const float cssW = std::max(1.0f, m[0]), cssH = std::max(1.0f, m[1]), ratio = std::max(0.5f, m[2]);
    ScreenInfo s;
    s.width = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    s.height = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    const float top = m[3] * ratio, right = m[4] * ratio, bottom = m[5] * ratio, left = m[6] * ratio;
    s.safeArea = {left, bottom, std::max(1.0f, w - left - right), std::max(1.0f, h - top - bottom)};
    s.pixelRatio = ratio;
    s.touch = m[7] != 0;
    return s;
}

bool WebBackend::FollowScreen() {
    const ScreenInfo s = Measure();
    if (s.width == screen_.width && s.height == screen_.height && s.safeArea == screen_.safeArea &&
        s.pixelRatio == screen_.pixelRatio && s.touch == screen_.touch)
        return false;
    // The backing store takes the new size at once; the layouts follow at the start of the next frame.
    emscripten_set_canvas_element_size(kCanvas, s.width, s.height);
    screen_ = s;
    if (engine_) engine_->SetScreen(s);
    return true;
}

std::unique_ptr<WebBackend> WebBackend::Create(std::string& error) {
    std::unique_ptr<WebBackend> b(new WebBackend());
    b->screen_ = Measure();
    emscripten_set_canvas_element_size(kCanvas, b->screen_.width, b->screen_.height);

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(kCanvas, &attrs);
    if (ctx <= 0) {
        error = "this browser cannot show the game: WebGL is not available";
        return nullptr;
    }
    emscripten_webgl_make_context_current(ctx);
    b->context_ = static_cast<int>(ctx);
    b->renderer_ = std::make_unique<WebGlRenderer>();
    if (!b->renderer_->ok()) {
        error = "this browser cannot show the game: its WebGL could not build the shaders";
        return nullptr;
    }
    return b;
}

WebBackend::~WebBackend() {
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(kCanvas, nullptr, EM_TRUE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_orientationchange_callback(nullptr, EM_FALSE, nullptr);
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebBackend::Attach(Engine& engine) {
    engine_ = &engine;
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    // Moves and the release are followed outside the canvas too, so a drag off its edge still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_wheel_callback(kCanvas, this, EM_TRUE, OnWheel);
    // A rotation or a resized window: the screen is measured again (the page may call sw_resized too).
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResize);
    emscripten_set_orientationchange_callback(this, EM_FALSE, OnOrientation);
}

void WebBackend::Wheel(float cssX, float cssY, float notches) {
    if (engine_ && !pressed_ && !finger_)
        engine_->QueuePointer({PointerPhase::Wheel, CssToScreen(cssX, cssY), notches});
}

float WebBackend::CssPerPixel() const {
    const float cssW = sw_canvas_css_width();
    return cssW > 0 ? cssW / static_cast<float>(screen_.width) : 1;
}

Vec2 WebBackend::CssToScreen(float x, float y) const {
    const float cssW = sw_canvas_css_width(), cssH = sw_canvas_css_height();
    const float sx = cssW > 0 ? static_cast<float>(screen_.width) / cssW : 1;
    const float sy = cssH > 0 ? static_cast<float>(screen_.height) / cssH : 1;
    return {x * sx, static_cast<float>(screen_.height) - y * sy};
}

void WebBackend::Pointer(PointerPhase phase, float cssX, float cssY) {
    if (!engine_) return;
    // The mouse: a press on the canvas starts the pointer, moves count only while it is held.
    if (phase == PointerPhase::Down) {
        if (pressed_ || finger_) return;
        pressed_ = true;
    } else if (!pressed_) {
        return;
    } else if (phase == PointerPhase::Up) {
        pressed_ = false;
    }
    engine_->QueuePointer({phase, CssToScreen(cssX, cssY)});
}

bool WebBackend::HandleTouch(int type, const void* event) {
    const auto* e = static_cast<const EmscriptenTouchEvent*>(event);
    if (!engine_) return true;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 at = CssToScreen(static_cast<float>(t.targetX), static_cast<float>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // The first finger down is the pointer; others are ignored until it lifts.
            if (finger_ || pressed_) continue;
            finger_ = t.identifier;
            engine_->QueuePointer({PointerPhase::Down, at});
        } else if (finger_ && *finger_ == t.identifier) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                engine_->QueuePointer({PointerPhase::Move, at});
            } else {
                // A cancelled touch (the system took it: a gesture, a rotation) is no tap.
                engine_->QueuePointer(
                    {type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? PointerPhase::Cancel : PointerPhase::Up, at});
                finger_.reset();
            }
        }
    }
    // Handled: the page neither scrolls nor zooms, and no mouse events are made up from the touch.
    return true;
}

void WebBackend::Render(Engine& engine) {
    int w = 0, h = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &w, &h);
    ++frames_;
    if (renderer_->Draw(engine, w, h)) ++framesDrawn_;
}

bool WebBackend::Screenshot(Engine& engine, const std::string& path, std::string& error) {
    // The drawing buffer is not kept after a frame is shown, so the frame is drawn again and read at once.
    int w = 0, h = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &w, &h);
    renderer_->Draw(engine, w, h, true);
    Texture shot(w, h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shot.MutableData());
    std::vector<uint8_t> png = EncodePng(shot);
    if (png.empty()) {
        error = "the screenshot could not be encoded";
        return false;
    }
    if (!WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

Backend::Shared WebBackend::ShareCard(const std::vector<std::uint8_t>& png, const std::string& text,
                                      const std::string& fileName) {
    sw_share_card(png.data(), static_cast<int>(png.size()), text.c_str(), fileName.c_str());
    shareName_ = fileName;
    Shared out;
    out.pending = true;
    return out;
}

std::optional<Backend::Shared> WebBackend::ShareOutcome() {
    const int outcome = sw_share_outcome();
    if (outcome < 0 || shareName_.empty()) return std::nullopt;
    Shared out;
    out.shared = (outcome & 1) != 0;
    if (outcome & 2) out.where = shareName_; // in the browser's downloads
    out.copied = (outcome & 4) != 0;
    out.cancelled = (outcome & 8) != 0;
    shareName_.clear();
    return out;
}

bool WebBackend::OpenUrl(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    return sw_open_url(url.c_str()) != 0;
}

} // namespace sw
