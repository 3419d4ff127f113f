// CoverEncoder for the browser build, which has no threads: the front cover in line is encoded by the
// page (Module.swCovers, in pre.js) in millisecond slices between frames, so a finger lift costs no
// long task; TakeDone collects it when it is ready and starts the next. Without the page's encoder
// (an old browser) one cover is encoded here per TakeDone, as before. WaitAll (pause, quit) cannot wait
// for the page: it encodes what is left here, at once.
#include "scratch/CoverEncoder.h"

#include "platform/Png.h"
#include "platform/Texture.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba) {
    Texture cover(width, height);
    if (cover.ByteSize() != rgba.size()) return {};
    std::memcpy(cover.MutableData(), rgba.data(), rgba.size());
    return EncodePng(cover);
}

} // namespace

CoverEncoder::CoverEncoder() = default;

CoverEncoder::~CoverEncoder() {
    if (browserJob_) sw_cover_forget(browserJob_);
}

void CoverEncoder::Submit(int pack, std::uint64_t tag, int width, int height, std::vector<uint8_t> rgba) {
    // Only the newest cover of a pack matters; it keeps its place in line, unless the page is already
    // encoding that job's pixels.
    auto from = waiting_.begin() + (browserJob_ ? 1 : 0);
    auto same = std::find_if(from, waiting_.end(), [pack](const Job& j) { return j.pack == pack; });
    if (same != waiting_.end()) {
        same->tag = tag;
        same->width = width;
        same->height = height;
        same->rgba.swap(rgba);
    } else {
        waiting_.push_back({pack, tag, width, height, std::move(rgba)});
    }
}

std::vector<CoverEncoder::Result> CoverEncoder::TakeDone() {
    if (browserJob_ && sw_cover_done(browserJob_)) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        int size = 0;
        uint8_t* png = sw_cover_take(browserJob_, &size);
        browserJob_ = 0;
        if (png) {
            done_.push_back({job.pack, job.tag, std::vector<uint8_t>(png, png + size)});
            std::free(png);
        } else {
            done_.push_back({job.pack, job.tag, Encode(job.width, job.height, job.rgba)});
        }
    }
    if (!browserJob_ && !waiting_.empty()) {
        const Job& front = waiting_.front();
        browserJob_ = front.rgba.size() == static_cast<size_t>(front.width) * front.height * 4
                          ? sw_cover_start(front.rgba.data(), front.width, front.height)
                          : 0;
        if (!browserJob_) {
            Job job = std::move(waiting_.front());
            waiting_.pop_front();
            done_.push_back({job.pack, job.tag, Encode(job.width, job.height, job.rgba)});
        }
    }
    std::vector<Result> out;
    out.swap(done_);
    return out;
}

std::vector<CoverEncoder::Result> CoverEncoder::WaitAll() {
    if (browserJob_) {
        sw_cover_forget(browserJob_);
        browserJob_ = 0;
    }
    while (!waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        done_.push_back({job.pack, job.tag, Encode(job.width, job.height, job.rgba)});
    }
    std::vector<Result> out;
    out.swap(done_);
    return out;
}

bool CoverEncoder::Busy() const {
    return !waiting_.empty();
}

void CoverEncoder::Run() {}

} // namespace sw
