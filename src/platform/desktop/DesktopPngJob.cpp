// PngJob on the desktop: the PNG is made by whichever thread asks for it first.
#include "platform/PngJob.h"

#include "platform/Png.h"

namespace sw {

PngJob::PngJob(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {}

PngJob::~PngJob() = default;

void PngJob::Start() {}

bool PngJob::Encoding() {
    return false;
}

const std::vector<uint8_t>& PngJob::Png() {
    std::call_once(once_, [this] {
        png_ = EncodePngPixels(width_, height_, rgba_);
        rgba_ = {};
        ready_ = true;
    });
    return png_;
}

} // namespace sw
