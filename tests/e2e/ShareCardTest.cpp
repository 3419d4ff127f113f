// The share card through the protocol: after a solved level, shareButton writes a PNG into the
// pictures folder that keeps covered what the player left covered and shows what they scratched,
// copies one line of text in the player's language, and says where the card went.
#include "GameProcess.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace sw::test {
namespace {

using nlohmann::json;

float Distance(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

Texture Load(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    auto t = DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(t.has_value()) << path;
    return t ? std::move(*t) : Texture(1, 1);
}

TEST(ShareCard, ThePngKeepsCoveredWhatThePlayerLeftCovered) {
    const std::string dir = TempDir("share"), pictures = TempDir("pictures") + "/Pictures";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t500\ni\tlanguage\t2\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n");
    GameSession g({"--data-dir", dir, "--lang", "es", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "none", "--pack", "1"});
    g.Send(json{{"op", "step"}, {"seconds", 1}});
    // One stroke across the middle of the cover; the rest stays covered.
    json points = json::array();
    for (int i = 0; i <= 20; ++i)
        points.push_back(json::array({0.25 + 0.025 * i, 0.5}));
    g.Send(json{{"op", "drag"}, {"on", "cover"}, {"points", points}});
    const double ink = g.Send(json{{"op", "state"}})["level"]["ink"];
    SpellWord(g);
    g.Send(json{{"op", "step"}, {"seconds", 4}});
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "shareButton"}})["hit"], "shareButton");
    const json s = g.Send(json{{"op", "state"}});
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_TRUE(s.contains("share")) << s.dump();
    const std::string where = s["share"]["where"];
    EXPECT_EQ(where, pictures + "/scratchword-1-1.png");
    // Spanish, with the pack, the level and the ink left.
    const std::string text = s["share"]["text"];
    EXPECT_NE(text.find("nivel 1"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(static_cast<int>(std::lround(ink * 100))) + "% de tinta"),
              std::string::npos)
        << text;

    const Texture card = Load(where);
    const Texture cover = Load(std::string(SW_SOURCE_ASSETS_DIR) + "/cover.png");
    const Texture picture = Load(std::string(SW_SOURCE_ASSETS_DIR) + "/packs/1/01.png");
    const int side = card.width();
    ASSERT_EQ(card.height(), side + 128);
    auto at = [&](const Texture& t, double u, double v) {
        return t.GetPixel(static_cast<int>(u * (t.width() - 1)), static_cast<int>(v * (t.height() - 1)));
    };
    auto onCard = [&](double u, double v) {
        return card.GetPixel(static_cast<int>(u * (side - 1)), 128 + static_cast<int>(v * (side - 1)));
    };
    // Far from the stroke: the cover exactly as it is.
    for (double u : {0.05, 0.3, 0.5, 0.7, 0.95})
        for (double v : {0.1, 0.25, 0.75, 0.9})
            EXPECT_LT(Distance(onCard(u, v), at(cover, u, v)), 0.02f) << "covered at " << u << "," << v;
    // Along the stroke's middle: the picture shows through.
    int shown = 0, points2 = 0;
    for (double u = 0.35; u <= 0.65; u += 0.05, ++points2)
        if (Distance(onCard(u, 0.5), at(picture, u, 0.5)) < 0.1f &&
            Distance(onCard(u, 0.5), at(cover, u, 0.5)) > 0.1f)
            ++shown;
    EXPECT_GE(shown, points2 - 1) << "the scratched line shows the picture";
}

} // namespace
} // namespace sw::test
