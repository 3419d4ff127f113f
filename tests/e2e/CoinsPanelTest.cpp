// The coins panel's "+15" when no video can be shown (the kit failed its load, or never answered):
// the panel says so in the coin's place, pays nothing, and opens again without the message.
#include "GameProcess.h"

#include <gtest/gtest.h>

namespace sw::test {
namespace {

using nlohmann::json;

TEST(CoinsPanel, WithoutAVideoThePlusFifteenSaysSoAndPaysNothing) {
    for (const char* ads : {"fail", "none"}) {
        GameSession game({"--data-dir", TempDir("coins-panel"), "--lang", "es", "--seed", "3", "--ads", ads,
                          "--stats-url", "http://127.0.0.1:9/"});
        game.Send(json{{"op", "step"}, {"seconds", 1}});
        auto message = [&game]() -> json {
            const json layout = game.Send(json{{"op", "layout"}});
            for (const auto& e : layout["elements"])
                if (e["name"] == "videoMessage") return e;
            return nullptr;
        };
        EXPECT_EQ(game.Send(json{{"op", "tap"}, {"name", "coinsButton"}})["hit"], "coinsButton");
        EXPECT_TRUE(message().is_null()) << ads;
        EXPECT_EQ(game.Send(json{{"op", "tap"}, {"name", "watchVideo"}})["hit"], "watchVideo");
        game.Send(json{{"op", "step"}, {"seconds", 6}});
        json shown = message();
        ASSERT_FALSE(shown.is_null()) << ads << ": the tap said nothing";
        EXPECT_NE(shown.value("fits", true), false);
        json s = game.Send(json{{"op", "state"}});
        EXPECT_EQ(s["prefs"]["coins"], 30) << ads;
        EXPECT_EQ(std::count(s["visible"].begin(), s["visible"].end(), "adVideo"), 0) << ads;
        game.Send(json{{"op", "tap"}, {"name", "buyCoinsClose"}});
        game.Send(json{{"op", "step"}, {"frames", 1}});
        game.Send(json{{"op", "tap"}, {"name", "coinsButton"}});
        EXPECT_TRUE(message().is_null()) << ads << ": the message outlived the panel";
    }
}

} // namespace
} // namespace sw::test
