// The album through the protocol: it lists exactly the solved levels, pack by pack in catalogue order,
// each with its word in the current language; a level solved in play joins it; a tap shows one large.
#include "GameProcess.h"
#include "platform/FileSystem.h"
#include "platform/Split.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace sw::test {
namespace {

using nlohmann::json;

// The word of a pack's level in a language, from the shipped word list.
std::string WordOf(int pack, int level, int language) {
    const json packs = json::parse(*ReadWholeFile(std::string(SW_SOURCE_ASSETS_DIR) + "/packs.json"));
    for (const json& p : packs)
        if (p["id"] == pack) {
            const auto lines =
                Split(*ReadWholeFile(std::string(SW_SOURCE_ASSETS_DIR) + "/" + p["words"].get<std::string>()),
                      '\n');
            return Split(lines.at(static_cast<size_t>(level)), '/').at(static_cast<size_t>(language));
        }
    return "";
}

json Expected(const std::vector<std::pair<int, int>>& solved, int language) {
    json out = json::array();
    for (const auto& [pack, count] : solved)
        for (int level = 0; level < count; ++level)
            out.push_back({{"pack", pack}, {"level", level}, {"word", WordOf(pack, level, language)}});
    return out;
}

TEST(Album, ListsExactlyTheSolvedLevelsWithTheirWordsAndGainsTheOneJustSolved) {
    const std::string dir = TempDir("album");
    // French; pack 1 three levels in, pack 2 finished, premium pack 101 one level in, the rest untouched.
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t500\ni\tcomplete\t14\ni\tpack1\t3\ni\tpack2\t10\ni\tpack101\t1\n"
                    "i\tlanguage\t5\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n");
    GameSession g({"--data-dir", dir, "--lang", "fr", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "none"});
    g.Send(json{{"op", "step"}, {"frames", 2}});
    EXPECT_FALSE(g.Send(json{{"op", "state"}}).contains("album")) << "closed, the album lists nothing";
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "albumButton"}})["hit"], "albumButton");
    json s = g.Send(json{{"op", "state"}});
    EXPECT_EQ(s["album"], Expected({{1, 3}, {2, 10}, {101, 1}}, 5));

    // One picture large, with its word; a tap takes it away, albumClose the album.
    g.Send(json{{"op", "tap"}, {"name", "albumPicture:2:4"}});
    const json layout = g.Send(json{{"op", "layout"}});
    std::string largeWord;
    for (const json& e : layout["elements"])
        if (e["name"].get<std::string>().ends_with("albumLargeWord")) largeWord = e["name"];
    EXPECT_FALSE(largeWord.empty()) << "the large picture's word is shown";
    EXPECT_EQ(g.Send(json{{"op", "state"}})["albumLarge"], WordOf(2, 4, 5));
    // Its close control takes it away and leaves the album open.
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "albumLargeClose"}})["hit"], "albumLargeClose");
    EXPECT_FALSE(g.Send(json{{"op", "state"}}).contains("albumLarge"));
    g.Send(json{{"op", "tap"}, {"name", "albumPicture:2:4"}});
    g.Send(json{{"op", "tap"}, {"name", "albumPanel"}});
    g.Send(json{{"op", "tap"}, {"name", "albumClose"}});
    s = g.Send(json{{"op", "state"}});
    EXPECT_EQ(std::find(s["visible"].begin(), s["visible"].end(), "albumPanel"), s["visible"].end());

    // The fourth level of pack 1 solved in play joins the album, and nothing else does.
    g.Send(json{{"op", "tap"}, {"name", "pack:1"}});
    g.Send(json{{"op", "step"}, {"seconds", 1}});
    SpellWord(g);
    g.Send(json{{"op", "step"}, {"seconds", 4}});
    g.Send(json{{"op", "tap"}, {"name", "nextButton"}});
    g.Send(json{{"op", "step"}, {"seconds", 2}});
    g.Send(json{{"op", "tap"}, {"name", "menuButton"}});
    g.Send(json{{"op", "step"}, {"seconds", 2}});
    g.Send(json{{"op", "tap"}, {"name", "albumButton"}});
    EXPECT_EQ(g.Send(json{{"op", "state"}})["album"], Expected({{1, 4}, {2, 10}, {101, 1}}, 5));
    // The pictures in view are decoded a few a frame and stay so beside the level's own.
    g.Send(json{{"op", "step"}, {"frames", 4}});
    const json shown = g.Send(json{{"op", "layout"}});
    int pictures = 0;
    for (const json& e : shown["elements"])
        if (e["name"].get<std::string>().find("albumImage:") != std::string::npos &&
            e.value("textured", false))
            ++pictures;
    EXPECT_GE(pictures, 6) << "pictures shown in the album";
}

TEST(Album, CellsLieInRowsOfThreeUnderTheirPacksNameInsideTheScrollView) {
    const std::string dir = TempDir("album");
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t500\ni\tcomplete\t15\ni\tpack1\t4\ni\tpack2\t10\ni\tpack101\t1\n"
                    "i\tlanguage\t5\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n");
    GameSession g({"--data-dir", dir, "--lang", "fr", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "none"});
    g.Send(json{{"op", "step"}, {"frames", 2}});
    g.Send(json{{"op", "tap"}, {"name", "albumButton"}});
    g.Send(json{{"op", "step"}, {"frames", 4}});
    const json layout = g.Send(json{{"op", "layout"}});
    struct Box {
        double x, y, w, h;
        double Top() const { return y + h; }
    };
    auto box = [](const json& r) { return Box{r[0], r[1], r[2], r[3]}; };
    std::map<std::pair<int, int>, Box> cells; // (pack, level) -> the cell, cut to the view
    std::map<int, Box> names;                 // pack -> its name row
    std::optional<Box> view;
    for (const json& e : layout["elements"]) {
        const std::string name = e["name"], path = e["path"];
        int pack = 0, level = 0;
        if (std::sscanf(name.c_str(), "albumPicture:%d:%d", &pack, &level) == 2) {
            cells[{pack, level}] = box(e["rect"]);
            EXPECT_EQ(e["reachable"], true) << name;
        }
        if (path.ends_with("/albumScroll")) view = box(e["rect"]);
        const size_t at = path.rfind("/albumPackName:");
        if (at != std::string::npos) names[std::atoi(path.c_str() + at + 15)] = box(e["rect"]);
        if (path.find("/albumWord:") != std::string::npos) {
            EXPECT_EQ(e.value("fits", false), true) << path;
        }
    }
    ASSERT_TRUE(view.has_value());
    ASSERT_TRUE(cells.count({1, 0}) && cells.count({1, 2}) && cells.count({2, 3}));
    EXPECT_FALSE(cells.count({1, 4})) << "pack 1's fifth level is not solved";
    // Three columns, as wide as each other and evenly spaced; a pack's cells fill rows of three from
    // the left, top down.
    const Box& first = cells.at({1, 0});
    const double pitchX = cells.at({1, 1}).x - first.x;
    ASSERT_GT(pitchX, first.w - 1);
    EXPECT_NEAR(cells.at({1, 2}).x - cells.at({1, 1}).x, pitchX, 0.5);
    const double pitchY = cells.at({2, 0}).Top() - cells.at({2, 3}).Top();
    ASSERT_GT(pitchY, first.h - 1);
    for (const auto& [key, c] : cells) {
        const auto [pack, level] = key;
        SCOPED_TRACE("cell " + std::to_string(pack) + ":" + std::to_string(level));
        const Box& top = cells.at({pack, 0});
        EXPECT_NEAR(c.x, first.x + (level % 3) * pitchX, 0.5);
        EXPECT_NEAR(c.w, first.w, 0.5);
        EXPECT_NEAR(c.Top(), top.Top() - (level / 3) * pitchY, 0.5);
        // Inside the scroll view, under its pack's name.
        EXPECT_GE(c.x, view->x - 0.5);
        EXPECT_LE(c.x + c.w, view->x + view->w + 0.5);
        EXPECT_GE(c.y, view->y - 0.5);
        EXPECT_LE(c.Top(), view->Top() + 0.5);
        if (names.count(pack)) {
            EXPECT_LE(c.Top(), names.at(pack).y + 0.5);
        }
    }
    // The next pack's name comes below the last row of the one before (pack 1's fourth cell, alone in
    // its row).
    ASSERT_TRUE(names.count(2) && cells.count({1, 3}));
    EXPECT_LE(names.at(2).Top(), cells.at({1, 3}).y + 0.5);
}

TEST(Album, WithNothingSolvedItSaysHowToFillIt) {
    const std::string dir = TempDir("album");
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t30\ni\tlanguage\t1\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n");
    GameSession g({"--data-dir", dir, "--lang", "en", "--date", "2026-12-23", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "none"});
    g.Send(json{{"op", "step"}, {"frames", 2}});
    g.Send(json{{"op", "tap"}, {"name", "albumButton"}});
    EXPECT_EQ(g.Send(json{{"op", "state"}})["album"], json::array());
    const json layout = g.Send(json{{"op", "layout"}});
    EXPECT_NE(layout.dump().find("albumEmpty"), std::string::npos);
}

} // namespace
} // namespace sw::test
