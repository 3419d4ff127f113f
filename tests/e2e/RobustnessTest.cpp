// Damaged assets and hard kills: the game goes on, logs what it could not use, and loses nothing it stored.
#include "GameProcess.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sw::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

void Spell(GameSession& game) {
    json level = game.Send(json{{"op", "state"}})["level"];
    std::vector<bool> used(level["pool"].size(), false);
    const std::string word = level["word"];
    for (char c : word)
        for (size_t k = 0; k < used.size(); ++k)
            if (!used[k] && level["pool"][k]["label"] == std::string(1, c)) {
                used[k] = true;
                game.Send(json{{"op", "tap"}, {"name", "letter:" + std::to_string(k)}});
                break;
            }
}

TEST(Robustness, BrokenPicturesSoundsCoverAndFontDoNotStopTheGame) {
    auto assets = TempDir("assets");
    fs::copy(SW_SOURCE_ASSETS_DIR, assets,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFileAtomic(assets + "/packs/1/01.png", "not a picture");
    WriteFileAtomic(assets + "/cover.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    WriteFileAtomic(assets + "/sounds/click.opus", "OggS");
    fs::remove(assets + "/sounds/win.opus");
    fs::remove_all(assets + "/fonts");
    auto dir = TempDir("broken");
    GameSession game({"--data-dir", dir, "--assets", assets, "--lang", "en", "--seed", "3", "--stats-url",
                      "http://127.0.0.1:9/", "--pack", "1", "--ads", "none"});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    game.Send(json{{"op", "drag"}, {"on", "cover"}, {"points", json::array({{0.2, 0.2}, {0.6, 0.6}})}});
    json shot = game.Send(json{{"op", "screenshot"}, {"path", dir + "/shot.png"}});
    std::string all;
    const json first = game.Send(json{{"op", "state"}});
    for (const auto& l : first["log"])
        all += l.get<std::string>() + "\n";
    EXPECT_NE(all.find("cover.png"), std::string::npos) << all;
    EXPECT_NE(all.find("packs/1/01.png"), std::string::npos) << all;
    EXPECT_NE(all.find("sound win"), std::string::npos) << all;
    EXPECT_NE(all.find("sound click"), std::string::npos) << all;
    Spell(game);
    game.Send(json{{"op", "step"}, {"seconds", 4}});
    json s = game.Send(json{{"op", "state"}});
    ASSERT_TRUE(s.is_object()) << "the game is still answering";
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    EXPECT_TRUE(shot.is_object());
    EXPECT_EQ(game.Send(json{{"op", "quit"}})["ok"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST(Robustness, AKillDuringTheCoinFlightsKeepsTheRewardAndCountsTheLevelOnce) {
    auto dir = TempDir("kill");
    std::vector<std::string> args = {"--data-dir", dir, "--lang",      "en",
                                     "--seed",     "3", "--stats-url", "http://127.0.0.1:9/",
                                     "--pack",     "1", "--ads",       "none"};
    {
        GameSession game(args);
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        Spell(game);
        // The check's pause, the end display and the first coins: the flights are in the air now.
        game.Send(json{{"op", "step"}, {"seconds", 1.2}});
        json s = game.Send(json{{"op", "state"}});
        ASSERT_EQ(s["prefs"]["coins"], 36);
        EXPECT_NE(s["level"]["coinsText"], "36") << "the counter has not caught up yet";
        // Simulated time runs far ahead of the wall clock here, and the writers are background threads;
        // a pause waits until they are done (as a phone does when the app goes to the background), so the
        // kill comes after a durable point while the coins are still in the air.
        EXPECT_EQ(game.Send(json{{"op", "pause"}})["ok"], true);
        EXPECT_EQ(game.Send(json{{"op", "resume"}})["ok"], true);
        EXPECT_NE(game.Send(json{{"op", "state"}})["level"]["coinsText"], "36");
        game.Kill();
    }
    GameSession again(args);
    again.Send(json{{"op", "step"}, {"seconds", 0.5}});
    json s = again.Send(json{{"op", "state"}});
    EXPECT_EQ(s["prefs"]["coins"], 36);
    EXPECT_EQ(s["prefs"]["complete"], 1);
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    EXPECT_EQ(s["level"]["levelText"], "2/10");
}

} // namespace
} // namespace sw::test
