// What the scene wires between components that do not know one another: the statistics reply to the
// level controller, and a paid video to the coins panel and the counter. The real scene, headless.
#include "app/Game.h"
#include "app/GameScene.h"
#include "level/LevelScript.h"
#include "platform/headless/HeadlessBackend.h"
#include "services/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sw {
namespace {

// There is no SetUp: each test calls Create first with its own extra arguments, and the other
// helpers work on the game it leaves behind.
class SceneWiringTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The game goes before its folder, because SaveGame's destructor may still write a pending
        // save there.
        game.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    void Create(std::vector<std::string> extra) {
        // mkdtemp replaces the X's in place, so dir then holds the real folder name that TearDown
        // removes.
        dir = (std::filesystem::temp_directory_path() / "sw-wiring-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(dir.data()));
        std::vector<std::string> args = {"scratchword", "--data-dir", dir,
                                         "--lang",      "en",         "--seed",
                                         "9",           "--assets",   SW_SOURCE_ASSETS_DIR};
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers refer to the strings in args, so they are taken only after the insert,
        // which may move them.
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        std::string error;
        auto options = ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
        ASSERT_TRUE(options) << error;
        game = Game::Create(*options, std::make_unique<HeadlessBackend>(), error);
        ASSERT_TRUE(game) << error;
    }
    void Run(float seconds) {
        // Game time, not real time: Run(6) is 360 frames of 1/60 s.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
            game->Frame(1.0f / 60);
    }
    void Tap(const std::string& name) {
        game->Scene().Tap(name);
        // Two frames let the tap take effect before the test looks at the result.
        Run(2.0f / 60);
    }
    Element& Named(const std::string& name) {
        Element* e = game->GetEngine().Find(name);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    int Coins() { return game->GetEngine().Prefs().GetInt("coins"); }

    std::string dir;
    std::unique_ptr<Game> game;
};

TEST_F(SceneWiringTest, AStatisticsReplyReachesTheLevelController) {
    test::ScriptedHttpServer server([](const auto&) {
        return test::ScriptedHttpServer::Reply{200, R"({"percent":38.5,"people":1520})"};
    });
    Create({"--stats-url", server.Url(), "--pack", "1", "--ads", "none"});
    LevelScript& level = *game->Scene().Level();
    // The reply comes over a real connection, so the test polls until the people count leaves 0.
    // The limit of 200 rounds makes a lost reply fail the checks below instead of looping forever.
    for (int i = 0; i < 200 && level.NetworkPeople() == 0; ++i) {
        game->Settle(0.05);
        Run(1.0f / 60);
    }
    EXPECT_FLOAT_EQ(level.NetworkPercent(), 38.5f);
    EXPECT_EQ(level.NetworkPeople(), 1520);
}

TEST_F(SceneWiringTest, APaidVideoClosesTheCoinsPanelAndCountsTheCounterUp) {
    Create({"--stats-url", "http://127.0.0.1:9/", "--ads", "fill"});
    Run(1);
    Tap("coinsButton");
    ASSERT_TRUE(Named("buyCoinsPanel").ActiveSelf());
    const int before = Coins();
    // The label must start out equal to the balance, or the later check that it lags behind would
    // prove nothing.
    ASSERT_EQ(Named("moneyText").Text()->text, std::to_string(before));
    Tap("watchVideo");
    Run(6); // the house video's countdown
    Tap("adClose");
    // The stored balance has all 15 coins at once; only the label takes time.
    EXPECT_EQ(Coins(), before + 15);
    EXPECT_FALSE(Named("buyCoinsPanel").ActiveSelf());
    // The counter counts up to the new balance rather than jumping there.
    EXPECT_NE(Named("moneyText").Text()->text, std::to_string(before + 15));
    // 120 frames, well past the roughly 36 that AddCoins' bonus count takes at this rate.
    Run(2);
    EXPECT_EQ(Named("moneyText").Text()->text, std::to_string(before + 15));
}

} // namespace
} // namespace sw
