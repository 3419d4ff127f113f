/*
 * Checks QR symbols by letting an independent reader, zbarimg, turn them back into text. Each text
 * is encoded, drawn into an RGBA buffer, written as a PNG in a temporary folder and read back
 * through a pipe. That round trip is skipped where the tool is not installed. The second test
 * needs no tool: it pins the lengths at which the version changes, the longest text accepted, and
 * what lies outside the symbol.
 */
#include "platform/QrCode.h"
#include "platform/Png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sw {
namespace {

// The symbol as a PNG a camera would see: 4 px a module, a quiet zone of 4 modules.
std::vector<std::uint8_t> Picture(const QrCode& qr) {
    constexpr int kScale = 4, kQuiet = 4;
    const int side = (qr.Size() + 2 * kQuiet) * kScale;
    // Starting at 255 makes each pixel opaque white. The loop then sets only the three colour
    // bytes and leaves alpha alone. A version 1 symbol of 21 modules gives a side of (21 + 8) * 4
    // = 116 px.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 255);
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            // In the margin these coordinates fall outside the symbol, for example px 0 to 15 give
            // -4 to -1. Dark answers false there, which paints the quiet zone white.
            const bool dark = qr.Dark(px / kScale - kQuiet, py / kScale - kQuiet);
            const std::size_t row = static_cast<std::size_t>(side - 1 - py); // pixels run bottom row first
            std::uint8_t* p = &rgba[(row * side + px) * 4];
            p[0] = p[1] = p[2] = dark ? 0 : 255;
        }
    return EncodePngPixels(side, side, rgba);
}

std::string Decode(const std::filesystem::path& png) {
    const std::string command = "zbarimg --quiet --raw '" + png.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        pclose(f);
    }
    // The reader ends its output with a newline that is not part of the text, so exactly one is
    // removed.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(QrCode, AReaderDecodesEveryVersionBackToTheText) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    char tmpl[] = "/tmp/sw-qr-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    // Lengths that land on version 1, 2, a multi-block version, version 7 (version bits), 10 (a
    // 16-bit count) and a large one with blocks of two lengths.
    const std::vector<std::size_t> lengths = {1, 14, 20, 60, 130, 200, 300, 900};
    std::vector<int> versions;
    for (std::size_t n : lengths) {
        std::string text = "https://play.example/#sync=";
        while (text.size() < n)
            text += static_cast<char>('A' + text.size() % 26);
        text.resize(n);
        const auto qr = QrCode::Encode(text);
        ASSERT_TRUE(qr.has_value()) << n;
        versions.push_back(qr->Version());
        const auto file = dir / ("qr" + std::to_string(n) + ".png");
        const auto png = Picture(*qr);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Decode starts the reader on the file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        EXPECT_EQ(Decode(file), text) << "length " << n << ", version " << qr->Version();
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(versions.front(), 1);
    EXPECT_GE(versions.back(), 20);
}

TEST(QrCode, PicksTheSmallestVersionAndRefusesWhatNoVersionHolds) {
    EXPECT_EQ(QrCode::Encode("")->Version(), 1);
    EXPECT_EQ(QrCode::Encode(std::string(14, 'x'))->Version(), 1); // version 1-M holds 14 bytes
    EXPECT_EQ(QrCode::Encode(std::string(15, 'x'))->Version(), 2);
    // 2331 bytes is the most that the largest version, 40, holds at this correction level. One
    // byte more must give no value rather than a cut text.
    EXPECT_EQ(QrCode::Encode(std::string(2331, 'x'))->Version(), 40);
    EXPECT_FALSE(QrCode::Encode(std::string(2332, 'x')).has_value());
    const auto qr = QrCode::Encode("hello");
    EXPECT_EQ(qr->Size(), 21);
    EXPECT_TRUE(qr->Dark(0, 0)); // a finder's corner
    EXPECT_FALSE(qr->Dark(-1, 0));
    // Modules run from 0 to 20 here, so 21 is the first index past the edge.
    EXPECT_FALSE(qr->Dark(21, 21));
}

} // namespace
} // namespace sw
