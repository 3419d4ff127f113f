// CoverEncoder for the browser build, which has no threads: covers wait in line as on the desktop and
// are encoded on the main thread, one per TakeDone (one per frame), so a stroke end never pays for
// more than one encode and the save still follows a frame later.
#include "scratch/CoverEncoder.h"

#include "platform/Png.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cstring>

namespace sw {

CoverEncoder::CoverEncoder() = default;

CoverEncoder::~CoverEncoder() = default;

void CoverEncoder::Submit(int pack, std::uint64_t tag, int width, int height, std::vector<uint8_t> rgba) {
    auto same =
        std::find_if(waiting_.begin(), waiting_.end(), [pack](const Job& j) { return j.pack == pack; });
    if (same != waiting_.end()) {
        // Only the newest cover of a pack matters; it keeps its place in line.
        same->tag = tag;
        same->width = width;
        same->height = height;
        same->rgba.swap(rgba);
    } else {
        waiting_.push_back({pack, tag, width, height, std::move(rgba)});
    }
}

namespace {

std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba) {
    Texture cover(width, height);
    if (cover.ByteSize() != rgba.size()) return {};
    std::memcpy(cover.MutableData(), rgba.data(), rgba.size());
    return EncodePng(cover);
}

} // namespace

std::vector<CoverEncoder::Result> CoverEncoder::TakeDone() {
    if (!waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        done_.push_back({job.pack, job.tag, Encode(job.width, job.height, job.rgba)});
    }
    std::vector<Result> out;
    out.swap(done_);
    return out;
}

std::vector<CoverEncoder::Result> CoverEncoder::WaitAll() {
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
