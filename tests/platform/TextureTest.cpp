/*
 * Checks a CPU-side picture of four bytes per pixel: its memory layout, how coordinates outside it
 * are clamped, the conversion between float and byte, and the record of what has to be uploaded.
 * Pixel writes gather in a dirty rectangle, Apply makes that rectangle ready and raises the
 * version, and TakeUploadRect hands it over once and leaves it empty. Writes through MutableData
 * bypass this record unless MarkDirty reports them. Several tests work on one small numbered
 * picture, in which a misplaced access shows up as a wrong value.
 */
#include "platform/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sw {
namespace {

// A 4x3 texture whose every pixel has distinct channels, so a read or write
// that lands on the wrong pixel shows.
Texture MakeNumbered() {
    Texture t(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = t.MutableData() + (y * 4 + x) * 4;
            // Red alone identifies the pixel, as y stays below 10. Pixel (2, 1) holds 21, 102, 201
            // and 40 * 6 = 240.
            p[0] = static_cast<uint8_t>(10 * x + y);
            p[1] = static_cast<uint8_t>(100 + x);
            p[2] = static_cast<uint8_t>(200 + y);
            // The product is taken modulo 256, so index 7 stores 280 - 256 = 24. The twelve alphas
            // still all differ.
            p[3] = static_cast<uint8_t>(40 * (y * 4 + x) % 256);
        }
    return t;
}

TEST(TextureTest, StorageIsBottomRowFirstXFastest) {
    Texture t(3, 2);
    t.SetPixel(0, 0, {1, 0, 0, 1});
    t.SetPixel(2, 1, {0, 0, 1, 0});
    const uint8_t* d = t.Data();
    EXPECT_EQ(d[0], 255); // (0,0) is the first pixel
    EXPECT_EQ(d[1], 0);
    // Row 1 of a texture 3 wide: pixel 1 * 3 + 2 = 5 starts at byte 20, and blue is byte 22.
    EXPECT_EQ(d[(1 * 3 + 2) * 4 + 2], 255); // (2,1): top row, last column
    EXPECT_EQ(d[(1 * 3 + 2) * 4 + 3], 0);
    EXPECT_EQ(t.ByteSize(), 3u * 2u * 4u);
}

TEST(TextureTest, ReadsOutsideClampToNearestEdgePixel) {
    const Texture t = MakeNumbered();
    struct Case {
        int x, y, wantX, wantY;
    };
    // Each axis is clamped on its own, so (4, -1) reads (3, 0). The row with the int limits
    // catches arithmetic that would overflow before the clamp.
    const Case cases[] = {
        {-1, 0, 0, 0}, {-100, -100, 0, 0},
        {4, 0, 3, 0},  {1000, 1, 3, 1},
        {2, -5, 2, 0}, {2, 3, 2, 2},
        {4, 3, 3, 2},  {-1, 3, 0, 2},
        {4, -1, 3, 0}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, 2},
        {3, 2, 3, 2},  {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.GetPixel(c.x, c.y), t.GetPixel(c.wantX, c.wantY)) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(t.GetPixel(-7, 1).r, (10 * 0 + 1) / 255.0f);
    EXPECT_FLOAT_EQ(t.GetPixel(9, 9).g, (100 + 3) / 255.0f);
}

TEST(TextureTest, WritesOutsideChangeOnlyTheNearestEdgePixel) {
    struct Case {
        int x, y, edgeX, edgeY;
    };
    const Case cases[] = {{-1, -1, 0, 0}, {4, 3, 3, 2}, {-3, 2, 0, 2},
                          {10, 0, 3, 0},  {1, 7, 1, 2}, {2, -9, 2, 0}};
    for (const Case& c : cases) {
        Texture t = MakeNumbered();
        const std::vector<uint8_t> before(t.Data(), t.Data() + t.ByteSize());
        // Green is at least 100 in every numbered pixel, so writing zeros is sure to change the
        // one that is hit.
        t.SetPixel(c.x, c.y, {0, 0, 0, 0});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool edge = x == c.edgeX && y == c.edgeY;
                const uint8_t* p = t.Data() + (y * 4 + x) * 4;
                if (edge)
                    EXPECT_EQ(std::memcmp(p, "\0\0\0\0", 4), 0);
                else
                    EXPECT_EQ(std::memcmp(p, before.data() + (y * 4 + x) * 4, 4), 0) << x << "," << y;
            }
        t.Apply();
        // The rectangle names the edge pixel that was really written, not the position asked for,
        // as x, y, width and height. It also shows that the raw writes of MakeNumbered left no
        // mark.
        EXPECT_EQ(t.TakeUploadRect(), (DirtyRect{c.edgeX, c.edgeY, 1, 1}));
    }
}

TEST(TextureTest, FloatToByteRoundsAndClamps) {
    struct Case {
        float v;
        uint8_t want;
    };
    // Values are clamped to 0..1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so
    // 128, 0.499 / 255 falls to 0. NaN needs a defined result, since converting it to an integer
    // is undefined in C++.
    const Case cases[] = {{0.0f, 0},          {1.0f, 255},
                          {-0.5f, 0},         {7.0f, 255},
                          {0.5f, 128},        {1.0f / 255, 1},
                          {0.499f / 255, 0},  {254.6f / 255, 255},
                          {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases)
        EXPECT_EQ(Texture::ToByte(c.v), c.want) << c.v;
    // Every byte survives a trip through float.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(Texture::ToByte(Texture::ToFloat(static_cast<uint8_t>(b))), b);
}

TEST(TextureTest, ScaleAlphaMatchesAGetSetPairBitForBit) {
    Texture viaGetSet(16, 16);
    Texture viaScale(16, 16);
    for (int i = 0; i < 256; ++i) {
        viaGetSet.MutableData()[i * 4 + 3] = static_cast<uint8_t>(i);
        viaScale.MutableData()[i * 4 + 3] = static_cast<uint8_t>(i);
    }
    const float keeps[] = {0.0f, 0.13f, 0.5f, 0.77f, 0.999f, 1.0f};
    for (const float keep : keeps) {
        // The loops run one pixel past each side, so clamping scales border pixels repeatedly, a
        // corner four times per pass. Each time starts from the byte stored before, so a
        // difference in rounding would add up.
        for (int y = -1; y <= 16; ++y)
            for (int x = -1; x <= 16; ++x) {
                Color c = viaGetSet.GetPixel(x, y);
                // ScaleAlpha must return exactly this difference, taken before the result is
                // rounded to a byte; the comparison below is exact, not approximate.
                const float after = c.a * keep;
                const float removed = c.a - after;
                c.a = after;
                viaGetSet.SetPixel(x, y, c);
                EXPECT_EQ(viaScale.ScaleAlpha(x, y, keep), removed);
            }
        ASSERT_EQ(std::memcmp(viaGetSet.Data(), viaScale.Data(), viaScale.ByteSize()), 0) << keep;
    }
    viaScale.Apply();
    EXPECT_EQ(viaScale.TakeUploadRect(), (DirtyRect{0, 0, 16, 16}));
}

TEST(TextureTest, DirtyRectsUnionUntilTaken) {
    Texture t(64, 32);
    EXPECT_TRUE(t.TakeUploadRect().Empty());
    const uint64_t v0 = t.Version();

    t.SetPixel(10, 5, {});
    t.SetPixel(12, 9, {});
    EXPECT_TRUE(t.TakeUploadRect().Empty()) << "nothing is ready before Apply";
    t.Apply();
    t.SetPixel(3, 20, {});
    t.Apply();
    EXPECT_EQ(t.Version(), v0 + 2);
    // Spans x from 3 to 12 and y from 5 to 20, both ends included, hence 10 by 16. The rectangle
    // of the first Apply was not taken and is joined with that of the second.
    EXPECT_EQ(t.TakeUploadRect(), (DirtyRect{3, 5, 10, 16}));
    EXPECT_TRUE(t.TakeUploadRect().Empty());

    // Raw writes report themselves; the rectangle is clipped to the texture.
    t.MarkDirty(-5, 30, 70, 40);
    t.Apply();
    // x is cut to the 64 columns, and of the rows from 30 on only 30 and 31 exist.
    EXPECT_EQ(t.TakeUploadRect(), (DirtyRect{0, 30, 64, 2}));
    // The last two arguments are an exclusive end, not a size: from 5 up to 5 covers no column.
    t.MarkDirty(5, 5, 5, 9); // empty
    t.Apply();
    EXPECT_TRUE(t.TakeUploadRect().Empty());
}

TEST(TextureTest, WholeArrayAccess) {
    Texture t = MakeNumbered();
    std::vector<Color> pixels = t.GetPixels();
    ASSERT_EQ(pixels.size(), 12u);
    EXPECT_EQ(pixels[1 * 4 + 2], t.GetPixel(2, 1));

    for (Color& c : pixels)
        c = {0.2f, 0.4f, 0.6f, 0.8f};
    EXPECT_TRUE(t.SetPixels(pixels));
    t.Apply();
    EXPECT_EQ(t.TakeUploadRect(), (DirtyRect{0, 0, 4, 3}));
    // The alpha of the last pixel: 0.8 * 255 = 204.
    EXPECT_EQ(t.Data()[11 * 4 + 3], 204);

    const std::vector<uint8_t> before(t.Data(), t.Data() + t.ByteSize());
    // Eleven colours for twelve pixels: a wrong count is refused before any byte is written.
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(11)));
    EXPECT_EQ(std::memcmp(before.data(), t.Data(), before.size()), 0);
}

TEST(TextureTest, DegenerateSizeStillHasOnePixel) {
    // Sizes below 1 are raised to 1, so clamping has a pixel to land on; (5, 5) and (-1, -1) both
    // mean that one.
    Texture t(0, -3);
    EXPECT_EQ(t.width(), 1);
    EXPECT_EQ(t.height(), 1);
    t.SetPixel(5, 5, {0, 0, 0, 0});
    EXPECT_EQ(t.GetPixel(-1, -1).a, 0.0f);
}

} // namespace
} // namespace sw
