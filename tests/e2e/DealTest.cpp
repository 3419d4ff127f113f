// One deal per level: a level shows the same letter pool every time it opens, whatever the game's
// random source, so re-opening it reveals nothing about the word; bought hints come back as they were.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sw::test {
namespace {

using nlohmann::json;

std::vector<std::string> Pool(const json& state) {
    std::vector<std::string> out;
    for (const auto& tile : state["level"]["pool"])
        out.push_back(tile["label"].get<std::string>());
    return out;
}

TEST(Deal, ALevelOpenedThreeTimesDealsTheSamePool) {
    const std::string dir = TempDir("deal");
    {
        // Coins for a hint; today's bonus already taken, so no panel covers the menu.
        std::ofstream prefs(dir + "/prefs.txt");
        prefs << "i\tcoins\t500\ni\tlanguage\t1\ns\tdcoins\t2026-12-23 00:00:00\n";
    }
    auto args = [&](const char* seed) {
        return std::vector<std::string>{"--data-dir", dir,          "--seed",      seed,
                                        "--date",     "2026-12-23", "--stats-url", "http://127.0.0.1:9/"};
    };
    std::vector<std::string> first;
    json firstSlots;
    {
        GameSession game(args("1"));
        game.Send(json{{"op", "step"}, {"frames", 2}});
        ASSERT_EQ(game.Send(json{{"op", "tap"}, {"name", "pack:1"}})["hit"], "pack:1");
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        json s = game.Send(json{{"op", "state"}});
        ASSERT_TRUE(s.contains("level")) << s.dump();
        first = Pool(s);
        ASSERT_EQ(first.size(), 10u);
        // A one-letter hint, then back to the menu and into the level again.
        game.Send(json{{"op", "tap"}, {"name", "hint1"}});
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        firstSlots = game.Send(json{{"op", "state"}})["level"]["slots"];
        ASSERT_TRUE(firstSlots[0]["green"].get<bool>()) << firstSlots.dump();
        game.Send(json{{"op", "tap"}, {"name", "menuButton"}});
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        ASSERT_EQ(game.Send(json{{"op", "state"}})["screen"], "menu");
        game.Send(json{{"op", "tap"}, {"name", "pack:1"}});
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        s = game.Send(json{{"op", "state"}});
        EXPECT_EQ(Pool(s), first) << "left and entered again";
        EXPECT_EQ(s["level"]["slots"], firstSlots);
        EXPECT_EQ(game.Finish(), 0);
    }
    // A new start with another seed of the game's random source.
    GameSession game(args("987654"));
    game.Send(json{{"op", "step"}, {"frames", 2}});
    game.Send(json{{"op", "tap"}, {"name", "pack:1"}});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    const json s = game.Send(json{{"op", "state"}});
    EXPECT_EQ(Pool(s), first) << "after a restart with another seed";
    EXPECT_EQ(s["level"]["slots"], firstSlots);
    EXPECT_EQ(s["level"]["hintLetters"], 1);
}

} // namespace
} // namespace sw::test
