// Saved cover PNG: decoding into the 512 x 512 cover either fills it with the
// picture, which encodes and decodes back to the same pixels, or leaves the
// cover exactly as it was (the pristine cover stays).

#include "FuzzCheck.h"
#include "platform/Png.h"
#include "platform/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace {
constexpr int kCover = 512;

sw::Texture Pristine() {
    sw::Texture t(kCover, kCover);
    uint8_t* p = t.MutableData();
    for (size_t i = 0; i < t.ByteSize(); ++i)
        p[i] = static_cast<uint8_t>(i * 31 + 7);
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sw::Texture pristine = Pristine();
    sw::Texture cover = pristine;
    if (!sw::DecodePngInto(std::span<const uint8_t>(data, size), cover)) {
        FUZZ_CHECK(cover.width() == kCover && cover.height() == kCover);
        FUZZ_CHECK(std::memcmp(cover.Data(), pristine.Data(), pristine.ByteSize()) == 0);
        return 0;
    }
    FUZZ_CHECK(cover.width() == kCover && cover.height() == kCover);
    // What the stroke end would store reads back as the same cover; colour under
    // fully cleared pixels may be zeroed.
    const std::vector<uint8_t> png = sw::EncodePng(cover);
    FUZZ_CHECK(!png.empty());
    sw::Texture back = pristine;
    FUZZ_CHECK(sw::DecodePngInto(png, back));
    const uint8_t* a = cover.Data();
    const uint8_t* b = back.Data();
    for (size_t i = 0; i < cover.ByteSize(); i += 4) {
        FUZZ_CHECK(a[i + 3] == b[i + 3]);
        if (a[i + 3] != 0) FUZZ_CHECK(std::memcmp(a + i, b + i, 3) == 0);
    }
    return 0;
}
