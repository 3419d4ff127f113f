/*
 * Converts whole images between stored bytes and float colours and keeps the two-stage record of
 * what the renderer must upload. Changes grow pending_, Apply folds that into applied_, and
 * TakeUploadRect hands applied_ over and empties it.
 */
#include "platform/Texture.h"

#include <algorithm>

namespace sw {

Texture::Texture(int w, int h)
    : width_(std::max(1, w)), height_(std::max(1, h)),
      data_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255) {}

std::vector<Color> Texture::GetPixels() const {
    std::vector<Color> out(data_.size() / 4);
    const uint8_t* p = data_.data();
    for (Color& c : out) {
        c = {ToFloat(p[0]), ToFloat(p[1]), ToFloat(p[2]), ToFloat(p[3])};
        p += 4;
    }
    return out;
}

bool Texture::SetPixels(const std::vector<Color>& pixels) {
    if (pixels.size() != data_.size() / 4) return false;
    uint8_t* p = data_.data();
    for (const Color& c : pixels) {
        p[0] = ToByte(c.r);
        p[1] = ToByte(c.g);
        p[2] = ToByte(c.b);
        p[3] = ToByte(c.a);
        p += 4;
    }
    MarkAllDirty();
    return true;
}

void Texture::Bounds::Add(int ax0, int ay0, int ax1, int ay1) {
    // Without this an empty rectangle could still stretch the bounds: marking x from -5 to 0 clips
    // to 0..0, and its x0 of 0 would pull the left edge over.
    if (ax0 >= ax1 || ay0 >= ay1) return;
    x0 = std::min(x0, ax0);
    y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
}

void Texture::MarkDirty(int x0, int y0, int x1, int y1) {
    pending_.Add(std::max(x0, 0), std::max(y0, 0), std::min(x1, width_), std::min(y1, height_));
}

void Texture::Apply() {
    applied_.Add(pending_.x0, pending_.y0, pending_.x1, pending_.y1);
    pending_ = Bounds::None();
    // Counts up even when nothing was pending.
    ++version_;
}

DirtyRect Texture::TakeUploadRect() {
    DirtyRect r;
    // Several Apply calls may have merged here since the last take.
    if (!applied_.Empty())
        r = {applied_.x0, applied_.y0, applied_.x1 - applied_.x0, applied_.y1 - applied_.y0};
    applied_ = Bounds::None();
    return r;
}

} // namespace sw
