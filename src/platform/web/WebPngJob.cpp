// PngJob for the browser build, which has no threads: the page (Module.swCovers, in web/pre.js)
// encodes the pixels in millisecond slices between frames, so a finger lift costs no long task.
// Without the page's encoder (an old browser), or when the PNG is needed before the page is done
// (pause, quit), it is encoded here at once.
#include "platform/PngJob.h"

#include "platform/Png.h"

#include <emscripten.h>

#include <cstdlib>

namespace sw {

namespace {

// clang-format off
EM_JS(int, sw_cover_start, (const uint8_t* pixels, int width, int height), {
    return Module.swCovers ? Module.swCovers.start(pixels, width, height) : 0;
});
EM_JS(int, sw_cover_done, (int id), { return Module.swCovers.done(id); });
// The PNG's bytes in a malloc'd block (size in *size); null when the page's encoder failed.
EM_JS(uint8_t*, sw_cover_take, (int id, int* size), {
    const png = Module.swCovers.take(id);
    if (!png) return 0;
    const p = _malloc(png.length);
    HEAPU8.set(png, p);
    HEAP32[size >> 2] = png.length;
    return p;
});
EM_JS(void, sw_cover_forget, (int id), { Module.swCovers.forget(id); });
// clang-format on

} // namespace

PngJob::PngJob(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {}

PngJob::~PngJob() {
    if (browserJob_) sw_cover_forget(browserJob_);
}

void PngJob::Start() {
    if (browserJob_ || ready_) return;
    if (rgba_.size() == static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4)
        browserJob_ = sw_cover_start(rgba_.data(), width_, height_);
}

bool PngJob::Encoding() {
    if (!browserJob_) return false;
    if (!sw_cover_done(browserJob_)) return true;
    int size = 0;
    uint8_t* png = sw_cover_take(browserJob_, &size);
    browserJob_ = 0;
    if (png) {
        std::call_once(once_, [&] {
            png_.assign(png, png + size);
            rgba_ = {};
            ready_ = true;
        });
        std::free(png);
    }
    return false; // a failed page encode falls back to Png() here
}

const std::vector<uint8_t>& PngJob::Png() {
    std::call_once(once_, [this] {
        if (browserJob_) {
            sw_cover_forget(browserJob_);
            browserJob_ = 0;
        }
        png_ = EncodePngPixels(width_, height_, rgba_);
        rgba_ = {};
        ready_ = true;
    });
    return png_;
}

} // namespace sw
