// Crowd statistics end to end: the real statistics server, the game fetching a level's figures and
// showing them at the level end, and its own figure reported back.
#include "GameProcess.h"
#include "services/StatsServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace sw::test {
namespace {

using nlohmann::json;

// The body and the URL sit between single quotes in a shell command, so neither may contain one.
// curl's exit status is not looked at: a request that fails outright yields an empty string, which
// the callers' json::parse rejects by throwing.
std::string Post(const std::string& url, const std::string& body) {
    std::string cmd = "curl -s -X POST --data '" + body + "' '" + url + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(CrowdStats, TheLevelEndShowsTheServersFigureAndReportsThePlayers) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start());
    const std::string set = server.Url() + "pictures/set_params.php";
    const std::string get = server.Url() + "pictures/get_params.php";
    // Two earlier players: (40 + 60) / 2 = 50, the average the level end must show for 2 people.
    ASSERT_EQ(json::parse(Post(set, "pack=1&level=1&percent=40"))["ok"], true);
    ASSERT_EQ(json::parse(Post(set, "pack=1&level=1&percent=60"))["ok"], true);

    auto dir = TempDir("crowd");
    GameSession game({"--data-dir", dir, "--lang", "en", "--seed", "11", "--stats-url", server.Url(),
                      "--pack", "1", "--ads", "none"});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    // The fetch has to be over before the word is solved, or the level end could come up without
    // the crowd's figures.
    EXPECT_EQ(game.Send(json{{"op", "settle"}, {"timeout", 5}})["pending"], 0);
    SpellWord(game); // no scratching: the player keeps all the ink
    game.Send(json{{"op", "step"}, {"seconds", 4}});
    EXPECT_EQ(game.Send(json{{"op", "settle"}, {"timeout", 5}})["pending"], 0);
    json s = game.Send(json{{"op", "state"}});
    const std::string crowd = s["level"]["crowdText"];
    // The count in brackets is still 2 here: the text shows the figures fetched before the
    // player's own result was reported. The 100% is the player's, who scratched nothing.
    EXPECT_NE(crowd.find("(2)"), std::string::npos) << crowd;
    EXPECT_NE(crowd.find("50%\n"), std::string::npos) << crowd;
    EXPECT_NE(crowd.find("100%"), std::string::npos) << crowd;
    EXPECT_EQ(game.Send(json{{"op", "quit"}})["ok"], true);
    EXPECT_EQ(game.Finish(), 0);

    json after = json::parse(Post(get, "pack=1&level=1"));
    // The player's 100 has joined the two seeded figures: 200 / 3 is about 66.667, hence a
    // tolerance instead of an exact comparison.
    EXPECT_EQ(after["people"], 3);
    EXPECT_NEAR(after["percent"].get<double>(), (40 + 60 + 100) / 3.0, 1e-3);
}

TEST(CrowdStats, WithTheServerDownTheLevelEndsWithoutCrowdFigures) {
    auto dir = TempDir("crowd-down");
    // Nothing is expected to listen on port 9 of the loopback address, so the connection fails at
    // once instead of waiting for a timeout.
    GameSession game({"--data-dir", dir, "--lang", "en", "--seed", "11", "--stats-url", "http://127.0.0.1:9/",
                      "--pack", "1", "--ads", "none"});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    game.Send(json{{"op", "settle"}, {"timeout", 5}});
    game.Send(json{{"op", "step"}, {"frames", 1}});
    // Log lines come with the snapshot after them, so the ones of the whole run are gathered.
    json logs = game.Send(json{{"op", "state"}})["log"];
    SpellWord(game);
    game.Send(json{{"op", "step"}, {"seconds", 4}});
    game.Send(json{{"op", "settle"}, {"timeout", 5}});
    json s = game.Send(json{{"op", "state"}});
    for (const auto& l : s["log"])
        logs.push_back(l);
    EXPECT_EQ(s["level"]["crowdText"], "");
    // The way on to the next level must not depend on the server: nextPanel shows while
    // networkPanel, which carries the crowd's figures, stays away.
    EXPECT_NE(std::find(s["visible"].begin(), s["visible"].end(), "nextPanel"), s["visible"].end());
    EXPECT_EQ(std::find(s["visible"].begin(), s["visible"].end(), "networkPanel"), s["visible"].end());
    int failures = 0;
    for (const auto& line : logs)
        if (line.get<std::string>().find("127.0.0.1 port 9") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 1) << "one line for the one fetch; the report logs nothing";
}

} // namespace
} // namespace sw::test
