// The house ads sell our own premium packs and album, never the game being played, and a tap on one
// opens what it shows: the banner and the interstitial through the protocol, in the real game.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sw::test {
namespace {

using nlohmann::json;

bool Visible(const json& s, const std::string& name) {
    return std::find(s["visible"].begin(), s["visible"].end(), name) != s["visible"].end();
}

// A premium pack's tile name in English, e.g. "Premium 3" for pack 103.
int PremiumPackNamed(const json& s, const std::string& title) {
    for (const json& p : s["packs"])
        if (p["name"] == title && p["id"].get<int>() > 100) return p["id"];
    return 0;
}

TEST(HouseAds, TheBannerSellsAnotherPremiumPackAndATapOpensIt) {
    const std::string dir = TempDir("house-banner");
    GameSession g({"--data-dir", dir, "--lang", "en", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "fill", "--pack", "101"});
    g.Send(json{{"op", "step"}, {"seconds", 1.5}});
    json s = g.Send(json{{"op", "state"}});
    ASSERT_TRUE(Visible(s, "adBanner")) << s.dump();
    const std::string title = s["ads"]["banner"];
    const int sold = PremiumPackNamed(s, title);
    EXPECT_NE(sold, 0) << "the banner sells a premium pack: " << title;
    EXPECT_NE(sold, 101) << "never the pack being played";
    EXPECT_NE(title, "Scratchword");
    // The tap leaves the level and opens the pack it shows, once the day's bonus waiting on the menu
    // is claimed (a dialog the player must answer).
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "adBanner"}})["hit"], "adBanner");
    g.Send(json{{"op", "step"}, {"seconds", 1.5}});
    if (Visible(g.Send(json{{"op", "state"}}), "daylyCoinsPanel"))
        g.Send(json{{"op", "tap"}, {"name", "dailyBonusClaim"}});
    g.Send(json{{"op", "step"}, {"seconds", 3}});
    s = g.Send(json{{"op", "state"}});
    ASSERT_EQ(s["screen"], "level") << s.dump();
    EXPECT_EQ(s["level"]["pack"], sold);
}

TEST(HouseAds, TheInterstitialSellsOurOwnAndATapOpensWhatItShows) {
    const std::string dir = TempDir("house-inter");
    GameSession g({"--data-dir", dir, "--lang", "en", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "fill", "--pack", "1"});
    g.Send(json{{"op", "step"}, {"seconds", 1.5}});
    json s;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SpellWord(g));
        g.Send(json{{"op", "step"}, {"seconds", 4}});
        g.Send(json{{"op", "tap"}, {"name", "nextButton"}});
        g.Send(json{{"op", "step"}, {"seconds", 1}});
    }
    s = g.Send(json{{"op", "state"}});
    ASSERT_TRUE(Visible(s, "adInterstitial")) << s.dump();
    const std::string title = s["ads"]["interstitial"];
    ASSERT_FALSE(title.empty());
    EXPECT_NE(title, "Scratchword");
    const int sold = PremiumPackNamed(s, title);
    EXPECT_TRUE(sold != 0 || title == "Album") << title;
    EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", "adInterstitial"}})["hit"], "adInterstitial");
    g.Send(json{{"op", "step"}, {"seconds", 1.5}});
    if (Visible(g.Send(json{{"op", "state"}}), "daylyCoinsPanel"))
        g.Send(json{{"op", "tap"}, {"name", "dailyBonusClaim"}});
    g.Send(json{{"op", "step"}, {"seconds", 3}});
    s = g.Send(json{{"op", "state"}});
    EXPECT_FALSE(Visible(s, "adInterstitial"));
    if (sold != 0) {
        ASSERT_EQ(s["screen"], "level") << s.dump();
        EXPECT_EQ(s["level"]["pack"], sold);
    } else {
        EXPECT_EQ(s["screen"], "menu");
        EXPECT_TRUE(Visible(s, "albumPanel")) << s.dump();
    }
}

// The rewarded video's card shows a pack of ours; a tap on it counts only once the video has paid,
// and then the coins come and the pack opens.
TEST(HouseAds, TheVideosCardOpensItsPackOnlyOnceTheVideoHasPaid) {
    const std::string dir = TempDir("house-video");
    GameSession g({"--data-dir", dir, "--lang", "en", "--date", "2026-12-23", "--seed", "3", "--stats-url",
                   "http://127.0.0.1:9/", "--ads", "fill"});
    g.Send(json{{"op", "step"}, {"seconds", 1.5}});
    g.Send(json{{"op", "tap"}, {"name", "coinsButton"}});
    g.Send(json{{"op", "step"}, {"seconds", 0.5}});
    g.Send(json{{"op", "tap"}, {"name", "watchVideo"}});
    g.Send(json{{"op", "step"}, {"seconds", 1}});
    json s = g.Send(json{{"op", "state"}});
    ASSERT_TRUE(Visible(s, "adVideo")) << s.dump();
    const int sold = PremiumPackNamed(s, s["ads"]["video"]);
    ASSERT_NE(sold, 0) << s["ads"].dump();
    const int coins = s["prefs"]["coins"];
    g.Send(json{{"op", "tap"}, {"name", "adVideoCard"}});
    EXPECT_TRUE(Visible(g.Send(json{{"op", "state"}}), "adVideo")) << "a tap before the end costs nothing";
    g.Send(json{{"op", "step"}, {"seconds", 5}});
    g.Send(json{{"op", "tap"}, {"name", "adVideoCard"}});
    g.Send(json{{"op", "step"}, {"seconds", 3}});
    s = g.Send(json{{"op", "state"}});
    EXPECT_EQ(s["prefs"]["coins"], coins + 15);
    ASSERT_EQ(s["screen"], "level") << s.dump();
    EXPECT_EQ(s["level"]["pack"], sold);
}

} // namespace
} // namespace sw::test
