#pragma once
// A PNG made from RGBA8 pixels (bottom row first) once, by whichever thread
// asks first: a stroke's cover, encoded on the data folder's writer thread as
// part of the commit that stores it.
//
// The browser has no threads: there Start() hands the pixels to the page's
// encoder (web/pre.js), which works in millisecond slices between frames, and
// Encoding() tells whether it is still at it; Png() encodes here at once when
// the page has not finished (pause, quit) or has no encoder.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sw {

class PngJob {
  public:
    PngJob(int width, int height, std::vector<uint8_t> rgba);
    ~PngJob();
    PngJob(const PngJob&) = delete;
    PngJob& operator=(const PngJob&) = delete;

    // Browser: starts the page's encoder. Desktop: nothing (Png() encodes).
    void Start();
    // True while the page's encoder works on it (always false on the desktop).
    bool Encoding();
    // True once the PNG is made.
    bool Ready() const { return ready_.load(); }
    // The PNG, encoded here on the first call unless made already; empty when encoding failed.
    const std::vector<uint8_t>& Png();

  private:
    std::once_flag once_;
    int width_, height_;
    std::vector<uint8_t> rgba_;
    std::vector<uint8_t> png_;
    std::atomic<bool> ready_{false};
    int browserJob_ = 0; // the page's encoder job (browser only; 0: none)
};

} // namespace sw
