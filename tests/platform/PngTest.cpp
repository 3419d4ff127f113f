/*
 * Checks that textures survive being written as PNG and read back, and that bad files are refused
 * without side effects. Textures store their rows bottom-up and PNG stores them top-down, so the
 * helpers build the expected bytes by flipping rows and clearing the colour under zero alpha.
 * Encoded files are read by the project's own decoder and also by libspng and libpng directly, so
 * an error shared by encoder and decoder cannot hide. For refusals, a good file is cut, altered or
 * given a false size, and the target's pixels, version and upload area must stay as they were.
 */
#include "platform/Png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace sw {
namespace {

// Each pixel's channels encode its position; alpha runs through every value,
// including 0 under a non-zero colour.
Texture MakeGradient(int w, int h) {
    // Values wrap at 256. Alpha grows by 3 per pixel, and since 3 is odd, any 256 pixels in a row
    // take every value once. In a 37-wide picture pixel 256 is (34, 6): its alpha is 768 mod 256 =
    // 0 over the colour 238, 30, 36.
    Texture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = t.MutableData() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = static_cast<uint8_t>((x + y * w) * 3);
        }
    return t;
}

// Returns a copy, so a snapshot taken before an operation can be compared with the texture
// afterwards.
std::vector<uint8_t> Bytes(const Texture& t) {
    return {t.Data(), t.Data() + t.ByteSize()};
}

// The texture as the PNG should show it: colour zeroed under alpha 0.
std::vector<uint8_t> Visible(const Texture& t) {
    std::vector<uint8_t> b = Bytes(t);
    // Steps one pixel at a time and clears three bytes, leaving the alpha byte in place.
    for (size_t i = 0; i < b.size(); i += 4)
        if (b[i + 3] == 0) std::memset(&b[i], 0, 3);
    return b;
}

// Decodes with libspng directly: rows top-down, as any image viewer sees them.
std::vector<uint8_t> DecodeTopDown(const std::vector<uint8_t>& png, uint32_t& w, uint32_t& h) {
    // Flag 0 makes a decoding context. It reads from the caller's buffer without copying it, so
    // png must stay alive until the context is freed.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    w = ihdr.width;
    h = ihdr.height;
    size_t size = 0;
    // For RGBA8 this is width * height * 4, whatever colour type the file itself uses.
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    std::vector<uint8_t> out(size);
    EXPECT_EQ(spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0), 0);
    spng_ctx_free(ctx);
    return out;
}

// Encodes raw rows with libspng for colour types our encoder never writes.
std::vector<uint8_t> EncodeRaw(const std::vector<uint8_t>& rows, uint32_t w, uint32_t h, uint8_t colorType) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding: the output then collects in a buffer inside the context.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.bit_depth = 8;
    ihdr.color_type = colorType;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG means the rows are already in the file's own layout, so at 8 bits their size
    // must be w * h * channels: 6 bytes for a 3x2 grey picture. The finalize flag writes the
    // closing chunk.
    EXPECT_EQ(spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t len = 0;
    int err = 0;
    // The call passes ownership of the malloc'ed buffer to the caller, so it is copied and then
    // released with free.
    auto* buf = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    std::vector<uint8_t> out(buf, buf + len);
    std::free(buf);
    spng_ctx_free(ctx);
    return out;
}

// The checksum PNG uses for its chunks: it starts from all ones and is inverted at the end.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the most significant byte first: 17 becomes 00 00 00 11 in hex.
void PutBigEndian(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// A real PNG whose header is rewritten (with a valid CRC) to claim another size.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    PutBigEndian(&png[16], w);
    PutBigEndian(&png[20], h);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // right after them at 29. It has to be computed after both sizes are written, or decoders
    // would refuse the file for its checksum and not for its size.
    PutBigEndian(&png[29], Crc32(&png[12], 17));
    return png;
}

TEST(PngTest, RoundTripKeepsPixelsAndOrientation) {
    const Texture t = MakeGradient(37, 23);
    const std::vector<uint8_t> png = EncodePng(t);
    ASSERT_GT(png.size(), 16u);

    // The PNG's first row is the texture's top row.
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> topDown = DecodeTopDown(png, w, h);
    ASSERT_EQ(w, 37u);
    ASSERT_EQ(h, 23u);
    const std::vector<uint8_t> visible = Visible(t);
    const size_t stride = 37 * 4;
    // Row 22 is the last of 23 in the texture and so the top one; the next check compares the
    // other end.
    EXPECT_EQ(std::memcmp(topDown.data(), visible.data() + 22 * stride, stride), 0);
    EXPECT_EQ(std::memcmp(topDown.data() + 22 * stride, visible.data(), stride), 0);

    Texture into(37, 23);
    ASSERT_TRUE(DecodePngInto(png, into));
    EXPECT_EQ(Bytes(into), visible);
    into.Apply();
    // A successful decode marks the whole picture for upload, and Apply makes that area available
    // here.
    EXPECT_EQ(into.TakeUploadRect(), (DirtyRect{0, 0, 37, 23}));

    const auto loaded = DecodePng(png);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width(), 37);
    EXPECT_EQ(Bytes(*loaded), visible);
}

// Decodes with libpng's simplified API (top-down RGBA8); empty when libpng refuses the file.
std::vector<uint8_t> DecodeWithLibpng(const std::vector<uint8_t>& png, uint32_t& w, uint32_t& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // Choosing the format asks libpng to convert to RGBA. It must come before PNG_IMAGE_SIZE,
    // which works out the bytes per pixel from it.
    image.format = PNG_FORMAT_RGBA;
    w = image.width;
    h = image.height;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows from the top down.
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return out;
}

// Output row y comes from input row h - 1 - y: with three rows, row 0 is taken from row 2.
std::vector<uint8_t> FlipToTopDown(const std::vector<uint8_t>& bottomUp, int w, int h) {
    std::vector<uint8_t> out(bottomUp.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + stride * static_cast<size_t>(y),
                    bottomUp.data() + stride * static_cast<size_t>(h - 1 - y), stride);
    return out;
}

// Covers as the save holds them, for the two decoders every PNG reader is likely built on.
TEST(PngTest, EncoderOutputReadsBackThroughLibspngAndLibpng) {
    struct Case {
        const char* name;
        Texture texture;
    };
    Texture opaque = MakeGradient(64, 48);
    for (size_t i = 3; i < opaque.ByteSize(); i += 4)
        opaque.MutableData()[i] = 255;
    Texture scratched = MakeGradient(64, 64); // cleared, partly cleared and untouched pixels
    // Alpha is 0 for x below 20, x * y mod 256 up to 39, and 255 beyond. At (30, 10) that is 300
    // mod 256 = 44.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            scratched.MutableData()[(static_cast<size_t>(y) * 64 + x) * 4 + 3] =
                static_cast<uint8_t>(x < 20   ? 0
                                     : x < 40 ? (x * y) % 256
                                              : 255);
    // Every pixel has colour 99 under alpha 0, so the file must read back as zeros throughout.
    Texture clear(7, 5);
    for (size_t i = 0; i < clear.ByteSize(); ++i)
        clear.MutableData()[i] = i % 4 == 3 ? 0 : 99;
    Case cases[] = {{"opaque", std::move(opaque)},
                    {"scratched", std::move(scratched)},
                    {"all clear", std::move(clear)},
                    {"1x1", MakeGradient(1, 1)},
                    {"odd 37x23", MakeGradient(37, 23)},
                    {"one row 513x1", MakeGradient(513, 1)},
                    {"one column 1x300", MakeGradient(1, 300)}};
    const PngFilter filters[] = {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average,
                                 PngFilter::Paeth};
    for (const Case& c : cases) {
        const std::vector<uint8_t> want =
            FlipToTopDown(Visible(c.texture), c.texture.width(), c.texture.height());
        // Four levels and five filters make 20 files per picture. Both settings may change only
        // the file's size, never the pixels that come out.
        for (const int level : {0, 1, 6, 12}) {
            for (const PngFilter filter : filters) {
                const std::string what = std::string(c.name) + " level " + std::to_string(level) +
                                         " filter " + std::to_string(static_cast<int>(filter));
                const std::vector<uint8_t> png = EncodePng(c.texture, {level, filter});
                uint32_t w = 0, h = 0;
                EXPECT_EQ(DecodeTopDown(png, w, h), want) << what << " (libspng)";
                EXPECT_EQ(w, static_cast<uint32_t>(c.texture.width())) << what;
                EXPECT_EQ(h, static_cast<uint32_t>(c.texture.height())) << what;
                // DecodeWithLibpng returns early without setting the sizes when it refuses a file,
                // so libspng's values must not be left standing.
                w = h = 0;
                EXPECT_EQ(DecodeWithLibpng(png, w, h), want) << what << " (libpng)";
                EXPECT_EQ(w, static_cast<uint32_t>(c.texture.width())) << what;
            }
        }
        // What the game saves by default reads back into a texture of the cover's size.
        Texture into(c.texture.width(), c.texture.height());
        ASSERT_TRUE(DecodePngInto(EncodePng(c.texture), into)) << c.name;
        EXPECT_EQ(Bytes(into), Visible(c.texture)) << c.name;
    }
}

TEST(PngTest, EncodingLeavesTheTextureAlone) {
    Texture t(8, 8);
    // Odd pixels have a colour under alpha 0. The encoder has to clear it in the file but must not
    // do so in the texture itself.
    for (int i = 0; i < 64; ++i) {
        uint8_t* p = t.MutableData() + i * 4;
        p[0] = 200, p[1] = 100, p[2] = 50, p[3] = i % 2 ? 0 : 255;
    }
    const std::vector<uint8_t> before = Bytes(t);
    const uint64_t version = t.Version();
    const std::vector<uint8_t> png = EncodePng(t);
    EXPECT_EQ(Bytes(t), before);
    EXPECT_EQ(t.Version(), version);
    const auto decoded = DecodePng(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Bytes(*decoded), Visible(t));
}

TEST(PngTest, OtherColourTypesDecodeToRgba) {
    // A 3x2 grey image; top row 10 20 30, bottom row 40 50 60.
    const std::vector<uint8_t> grey = {10, 20, 30, 40, 50, 60};
    const auto decoded = DecodePng(EncodeRaw(grey, 3, 2, SPNG_COLOR_TYPE_GRAYSCALE));
    ASSERT_TRUE(decoded);
    // 40 is the first sample of the lower PNG row, which shows that the rows were flipped.
    EXPECT_EQ(decoded->Data()[0], 40); // (0,0) is the bottom-left pixel
    EXPECT_EQ(decoded->Data()[3], 255);
    // Pixel (2, 1) is the top right one; its green byte is at (1 * 3 + 2) * 4 + 1 = 21 and repeats
    // the grey value 30.
    EXPECT_EQ(decoded->Data()[(1 * 3 + 2) * 4 + 1], 30);

    const std::vector<uint8_t> rgb(4 * 4 * 3, 77);
    Texture into(4, 4);
    ASSERT_TRUE(DecodePngInto(EncodeRaw(rgb, 4, 4, SPNG_COLOR_TYPE_TRUECOLOR), into));
    EXPECT_EQ(into.GetPixel(3, 3), (Color{77 / 255.0f, 77 / 255.0f, 77 / 255.0f, 1}));
}

TEST(PngTest, BadDataLeavesTheTextureUntouched) {
    const std::vector<uint8_t> good = EncodePng(MakeGradient(16, 16));
    std::vector<uint8_t> badCrc = good;
    // Flips bits in one byte halfway through the file, leaving its length and header as they were.
    badCrc[good.size() / 2] ^= 0x55;

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // The last entry has a valid header checksum but claims 17 rows where the data holds 16, so
    // the fault only shows against the image data.
    const Case cases[] = {
        {"empty", {}},
        {"single zero (a fresh sheet entry)", {0}},
        {"garbage", std::vector<uint8_t>(300, 0xAB)},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncated image",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"corrupt data", badCrc},
        {"other size", EncodePng(MakeGradient(16, 15))},
        {"header lies about size", WithClaimedSize(good, 16, 17)},
    };
    for (const Case& c : cases) {
        Texture t = MakeGradient(16, 16);
        // Clears the upload area left by MakeGradient; otherwise the check after the decode would
        // find those changes and not the decoder's.
        t.Apply();
        t.TakeUploadRect();
        const std::vector<uint8_t> before = Bytes(t);
        const uint64_t version = t.Version();
        EXPECT_FALSE(DecodePngInto(c.data, t)) << c.name;
        EXPECT_EQ(Bytes(t), before) << c.name;
        EXPECT_EQ(t.Version(), version) << c.name;
        // Apply brings out any area a failed decode had marked, so an empty result means nothing
        // was marked.
        t.Apply();
        EXPECT_TRUE(t.TakeUploadRect().Empty()) << c.name;
        // The 16x15 file is a good PNG that merely does not fit the 16x16 target, so DecodePng,
        // which makes its own texture, is not expected to refuse it.
        if (std::string_view(c.name) != "other size") {
            EXPECT_FALSE(DecodePng(c.data)) << c.name;
        }
    }
}

TEST(PngTest, HugeClaimedSizesAreRejectedBeforeAllocating) {
    const std::vector<uint8_t> good = EncodePng(MakeGradient(4, 4));
    // 100000 x 100000 would need 40,000,000,000 bytes as RGBA. The next two go one past the limit
    // on each side, then come the largest side PNG permits, 2^31 - 1, and a width of zero.
    const uint32_t sizes[][2] = {
        {100000, 100000}, {kMaxPngSide + 1, 4}, {4, kMaxPngSide + 1}, {0x7FFFFFFF, 1}, {0, 4}};
    for (const auto& s : sizes)
        EXPECT_FALSE(DecodePng(WithClaimedSize(good, s[0], s[1]))) << s[0] << "x" << s[1];
}

} // namespace
} // namespace sw
