/*
 * Encodes the stored pixels on the first call of Png(); later calls return the same bytes.
 */
#include "platform/PngJob.h"

#include "platform/Png.h"
#include "platform/Texture.h"

#include <cstring>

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
        Texture picture(width_, height_);
        if (picture.ByteSize() == rgba_.size()) {
            std::memcpy(picture.MutableData(), rgba_.data(), rgba_.size());
            png_ = EncodePng(picture);
        }
        // The pixels are no longer needed. ready_ turns true even if the size did not match and
        // png_ stayed empty.
        rgba_ = {};
        ready_ = true;
    });
    return png_;
}

} // namespace sw
