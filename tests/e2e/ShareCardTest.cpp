// The share card through the protocol: after a solved level, shareButton writes a PNG (a headless
// run: into its data folder, never the user's pictures) that keeps covered what the player left
// covered and shows what they scratched, with the game's name, the pack and level, the ink and the
// coins drawn in; copies one line of text in the player's language, and says where the card went.
#include "GameProcess.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_EQ(where, dir + "/cards/scratchword-1-1.png");
    EXPECT_FALSE(FileExists(pictures + "/scratchword-1-1.png")) << "a headless run wrote into the pictures";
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
    constexpr int kBand = 220, kHeader = 80; // under the picture, over it
    ASSERT_EQ(card.height(), side + kBand + kHeader);
    // The texts are drawn in: light pixels of letters on the name's strip and in the band's title
    // and ink lines, where a card without text has only the ground's one colour.
    auto lettered = [&](int y0, int y1) {
        const Color ground = card.GetPixel(2, y0);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < side; ++x)
                if (Distance(card.GetPixel(x, y), ground) > 0.5f) ++n;
        return n;
    };
    EXPECT_GT(lettered(kBand + side + 4, kBand + side + kHeader - 4), 300) << "the game's name";
    EXPECT_GT(lettered(160, 212), 300) << "the pack and the level";
    EXPECT_GT(lettered(118, 156), 200) << "the ink left";
    EXPECT_GT(lettered(20, 68), 300) << "the coins";
    auto at = [&](const Texture& t, double u, double v) {
        return t.GetPixel(static_cast<int>(u * (t.width() - 1)), static_cast<int>(v * (t.height() - 1)));
    };
    auto onCard = [&](double u, double v) {
        return card.GetPixel(static_cast<int>(u * (side - 1)), kBand + static_cast<int>(v * (side - 1)));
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

namespace sw::test {
namespace {

// A pack's last level has no next panel: the win panel's own share button makes its card.
TEST(ShareCard, ThePacksLastLevelIsSharedFromTheWinPanel) {
    const std::string dir = TempDir("share-last");
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t500\ni\tcomplete\t9\ni\tpack1\t9\ni\tlanguage\t1\ni\tsounds\t1\n"
                    "s\tdcoins\t2026-12-23 00:00:00\n");
    GameSession g({"--data-dir", dir, "--lang", "en", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "none", "--pack", "1"});
    g.Send(json{{"op", "step"}, {"seconds", 1}});
    SpellWord(g);
    g.Send(json{{"op", "step"}, {"seconds", 4}});
    json s = g.Send(json{{"op", "state"}});
    ASSERT_NE(std::find(s["visible"].begin(), s["visible"].end(), "winPanel"), s["visible"].end())
        << s.dump();
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "winShareButton"}})["hit"], "winShareButton");
    s = g.Send(json{{"op", "state"}});
    EXPECT_EQ(s["share"]["where"], dir + "/cards/scratchword-1-10.png");
    EXPECT_NE(s["share"]["text"].get<std::string>().find("level 10"), std::string::npos) << s["share"].dump();
    EXPECT_NE(s["share"]["said"].get<std::string>().find("Card saved"), std::string::npos)
        << s["share"].dump();
    EXPECT_TRUE(FileExists(dir + "/cards/scratchword-1-10.png"));
}

} // namespace
} // namespace sw::test
