// The whole play loop through the game binary: first start, a pack, levels solved without scratching,
// the next-level button, back to the menu, reopening, finishing a pack and its bonus.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sw::test {
namespace {

using nlohmann::json;

// Looks a name up in the "visible" list of a state reply. The const json is indexed by key, so the
// reply must already hold "visible".
bool Visible(const json& s, const std::string& name) {
    return std::find(s["visible"].begin(), s["visible"].end(), name) != s["visible"].end();
}

// Drives one game session, one JSON command per call. Game time is moved on with Step, and a State
// result is a snapshot, so tests fetch it again after each action they want to check.
class Player {
  public:
    explicit Player(const std::vector<std::string>& args) : game(args) {}
    json State() { return game.Send(json{{"op", "state"}}); }
    json Step(double seconds) { return game.Send(json{{"op", "step"}, {"seconds", seconds}}); }
    json Tap(const std::string& name) { return game.Send(json{{"op", "tap"}, {"name", name}}); }
    // Spells the level's word with taps on its tiles; the check runs after.
    void Spell() {
        json s = State();
        // A reference into s, so s has to stay alive for the whole function. The tile numbers
        // tapped below are indexes into this one snapshot of the pool.
        const json& level = s["level"];
        // Marks tiles already tapped, so a letter that occurs twice in the word takes two
        // different tiles.
        std::vector<bool> used(level["pool"].size(), false);
        std::vector<std::string> letters;
        const std::string word = level["word"];
        for (size_t i = 0; i < word.size();) {
            unsigned char c = static_cast<unsigned char>(word[i]);
            // Cuts the word into UTF-8 characters by their lead byte: below 0x80 is one byte,
            // 110xxxxx is two (0xD0 >> 5 is 6), and the rest count as three. Words must therefore
            // stay within three-byte characters.
            size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : 3;
            letters.push_back(word.substr(i, len));
            i += len;
        }
        for (const auto& l : letters)
            for (size_t k = 0; k < used.size(); ++k)
                if (!used[k] && level["pool"][k]["label"] == l) {
                    used[k] = true;
                    // The reply names the element that took the tap, so a covered or missing tile
                    // fails here and not later as an unsolved level.
                    EXPECT_EQ(Tap("letter:" + std::to_string(k))["hit"], "letter:" + std::to_string(k));
                    break;
                }
    }
    GameSession game;
};

TEST(Playthrough, FirstStartPackLevelsMenuAndTheEndOfPackBonus) {
    auto dir = TempDir("play");
    // No ads answer, so no interstitial comes between the levels.
    Player p({"--data-dir", dir, "--lang", "en", "--seed", "7", "--stats-url", "http://127.0.0.1:9/",
              "--date", "2026-12-23", "--ads", "none"});
    p.Step(0.1);
    json s = p.State();
    EXPECT_EQ(s["screen"], "menu");
    // The starting balance that the later sums build on: 36 after one level, 90 after ten, 120
    // with the pack bonus.
    EXPECT_EQ(s["prefs"]["coins"], 30);
    EXPECT_FALSE(Visible(s, "daylyCoinsPanel")) << "no daily bonus on the first start";

    // Open pack 1: the fade covers the switch, then the first level.
    EXPECT_EQ(p.Tap("pack:1")["hit"], "pack:1");
    EXPECT_TRUE(p.Tap("pack:2")["hit"].is_null()) << "the fade takes taps while it runs";
    p.Step(0.5);
    s = p.State();
    // Stops the test on failure, because what follows reads the "level" object and spells its
    // word.
    ASSERT_EQ(s["screen"], "level");
    EXPECT_EQ(s["level"]["levelText"], "1/10");

    // Solve it without scratching: the full ink pays 6 coins, stored before any animation.
    p.Spell();
    p.Step(0.3);
    s = p.State();
    EXPECT_EQ(s["prefs"]["coins"], 36);
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    EXPECT_EQ(s["prefs"]["complete"], 1);
    bool logged = false;
    for (const auto& a : s["analytics"])
        if (a["kind"] == "event" && a["name"] == "Complete level")
            logged = a["params"] == json::array({json::array({"Pack", 1}), json::array({"Level", 1}),
                                                 json::array({"Eraser percent", 100})});
    EXPECT_TRUE(logged);
    p.Step(4);
    s = p.State();
    EXPECT_TRUE(Visible(s, "nextPanel"));
    // The stored balance was already 36 before this step; here the counter on screen must have
    // reached it too.
    EXPECT_EQ(s["level"]["coinsText"], "36");

    // Next level, then back to the menu and in again: the pack resumes at its first unsolved level.
    EXPECT_EQ(p.Tap("nextButton")["hit"], "nextButton");
    p.Step(1);
    s = p.State();
    EXPECT_EQ(s["level"]["levelText"], "2/10");
    EXPECT_EQ(p.Tap("menuButton")["hit"], "menuButton");
    p.Step(0.5);
    s = p.State();
    EXPECT_EQ(s["screen"], "menu");
    // One solved level out of ten.
    EXPECT_EQ(s["packs"][0]["percentText"], "10%");
    p.Tap("pack:1");
    p.Step(0.5);
    EXPECT_EQ(p.State()["level"]["levelText"], "2/10");

    // Finish the pack: the win panel, then its button pays 30 more and returns to the menu.
    for (int level = 2; level <= 10; ++level) {
        p.Spell();
        p.Step(4);
        s = p.State();
        // The tenth level leads to the win panel instead of a next button, so the loop leaves s at
        // that state for the checks below.
        if (level < 10) {
            ASSERT_TRUE(Visible(s, "nextPanel")) << level;
            p.Tap("nextButton");
            p.Step(1);
        }
    }
    EXPECT_TRUE(Visible(s, "winPanel"));
    EXPECT_EQ(s["prefs"]["pack1"], 10);
    int before = s["prefs"]["coins"];
    EXPECT_EQ(before, 30 + 6 * 10);
    EXPECT_EQ(p.Tap("winButton")["hit"], "winButton");
    s = p.State();
    // Read without a step after the tap, so the bonus must be stored at once: 90 + 30 = 120.
    EXPECT_EQ(s["prefs"]["coins"], before + 30);
    p.Step(1.5);
    s = p.State();
    EXPECT_EQ(s["screen"], "menu");
    EXPECT_EQ(s["packs"][0]["percentText"], "100%");
    EXPECT_EQ(s["packs"][0]["tappable"], false);
    EXPECT_EQ(p.game.Send(json{{"op", "quit"}})["ok"], true);
}

TEST(Playthrough, ANewDayOffersThirtyCoinsOnce) {
    auto dir = TempDir("daily");
    std::vector<std::string> common = {"--data-dir", dir,           "--lang",
                                       "en",         "--stats-url", "http://127.0.0.1:9/"};
    // Copies the shared arguments, so each launch gets exactly one date while all use the same
    // data directory.
    auto day = [&](const std::string& date) {
        auto args = common;
        args.insert(args.end(), {"--date", date});
        return args;
    };
    {
        // Each Player has its own block and is destroyed before the next one opens the directory.
        Player p(day("2026-12-23"));
        p.Step(0.1);
        EXPECT_FALSE(Visible(p.State(), "daylyCoinsPanel"));
    }
    {
        Player p(day("2026-12-24"));
        p.Step(0.1);
        json s = p.State();
        ASSERT_TRUE(Visible(s, "daylyCoinsPanel"));
        EXPECT_EQ(p.Tap("dailyBonusClaim")["hit"], "dailyBonusClaim");
        s = p.State();
        // The starting 30 plus the claimed 30.
        EXPECT_EQ(s["prefs"]["coins"], 60);
        EXPECT_EQ(s["prefs"]["dcoins"], "2026-12-24 00:00:00");
    }
    {
        // Same date as the stored claim, so a restart must not offer the coins again.
        Player p(day("2026-12-24"));
        p.Step(0.1);
        EXPECT_FALSE(Visible(p.State(), "daylyCoinsPanel"));
    }
}

TEST(Playthrough, AScratchedCoverAndItsInkSurviveARestart) {
    auto dir = TempDir("cover");
    std::vector<std::string> args = {"--data-dir", dir, "--lang",      "en",
                                     "--seed",     "5", "--stats-url", "http://127.0.0.1:9/",
                                     "--pack",     "2"};
    // Declared outside the block to outlive the first session.
    double ink = 0;
    {
        Player p(args);
        p.Step(0.5);
        p.game.Send(json{
            {"op", "drag"}, {"on", "cover"}, {"points", json::array({{0.2, 0.2}, {0.5, 0.6}, {0.8, 0.3}})}});
        ink = p.State()["level"]["ink"];
        // Proves that the stroke spent ink; with a full 1.0 the comparison after the restart would
        // show nothing.
        EXPECT_LT(ink, 1.0);
        EXPECT_EQ(p.game.Send(json{{"op", "quit"}})["ok"], true);
    }
    Player again(args);
    again.Step(0.5);
    json s = again.State();
    EXPECT_NEAR(s["level"]["ink"].get<double>(), ink, 1e-6);
    // The stored value for pack 2 must agree with the level's own ink.
    EXPECT_NEAR(s["prefs"]["eraser2"].get<double>(), ink, 1e-6);
}

} // namespace
} // namespace sw::test
