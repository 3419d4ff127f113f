// Crowd statistics end to end: the real statistics server, the game fetching a level's figures and
// showing them at the level end, and its own figure reported back.
#include "GameProcess.h"
#include "services/StatsServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace sw::test {
namespace {

using nlohmann::json;

// Both arguments land inside single quotes on a shell command line, so neither may contain a
// single quote. With -s curl prints no error text: a request that gets no answer yields an empty
// string, on which json::parse in the callers throws and so fails the test.
std::string Post(const std::string& url, const std::string& body) {
    std::string cmd = "curl -s -X POST --data '" + body + "' '" + url + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // The bytes read carry no terminating zero, hence the append by count.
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
    // Two reports averaging 50 are in place before the game starts, so the figures it fetches on
    // opening the level are already known.
    ASSERT_EQ(json::parse(Post(set, "pack=1&level=1&percent=40"))["ok"], true);
    ASSERT_EQ(json::parse(Post(set, "pack=1&level=1&percent=60"))["ok"], true);

    auto dir = TempDir("crowd");
    GameSession game({"--data-dir", dir, "--lang", "en", "--seed", "11", "--stats-url", server.Url(),
                      "--pack", "1", "--ads", "none"});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    // The fetch has to be over before the word is spelled, otherwise the level could end with no
    // figures to show.
    EXPECT_EQ(game.Send(json{{"op", "settle"}, {"timeout", 5}})["pending"], 0);
    SpellWord(game); // no scratching: the player keeps all the ink
    game.Send(json{{"op", "step"}, {"seconds", 4}});
    // Waits for the player's own report to go out, since the server is asked for the new total
    // further down.
    EXPECT_EQ(game.Send(json{{"op", "settle"}, {"timeout", 5}})["pending"], 0);
    json s = game.Send(json{{"op", "state"}});
    const std::string crowd = s["level"]["crowdText"];
    // The shown crowd is the one fetched before the solve: 2 people at (40 + 60) / 2 = 50%. The
    // player's own 100% stands beside it and is not mixed in; only the server's later answer
    // counts 3 people.
    EXPECT_NE(crowd.find("(2)"), std::string::npos) << crowd;
    EXPECT_NE(crowd.find("50%\n"), std::string::npos) << crowd;
    EXPECT_NE(crowd.find("100%"), std::string::npos) << crowd;
    EXPECT_EQ(game.Send(json{{"op", "quit"}})["ok"], true);
    EXPECT_EQ(game.Finish(), 0);

    json after = json::parse(Post(get, "pack=1&level=1"));
    EXPECT_EQ(after["people"], 3);
    EXPECT_NEAR(after["percent"].get<double>(), (40 + 60 + 100) / 3.0, 1e-3);
}

TEST(CrowdStats, WithTheServerDownTheLevelEndsWithoutCrowdFigures) {
    auto dir = TempDir("crowd-down");
    // The test relies on nothing listening on this local port, so that the requests fail.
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
    EXPECT_NE(std::find(s["visible"].begin(), s["visible"].end(), "nextPanel"), s["visible"].end());
    EXPECT_EQ(std::find(s["visible"].begin(), s["visible"].end(), "networkPanel"), s["visible"].end());
    int failures = 0;
    for (const auto& line : logs)
        if (line.get<std::string>().find("127.0.0.1 port 9") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 2) << "one line for each fetch (the figures, the bands); the report logs nothing";
    // Null means no answer came. A server that answers for a level nobody has solved gives ten
    // zeros instead, as the first-player test expects.
    EXPECT_TRUE(s["level"]["crowdHistogram"].is_null());
}

// Solves pack 1's first level after `percents` were reported for it; the snapshot and the layout
// after the level end.
struct LevelEnd {
    json state, layout;
};
// The reports go in before the game starts because it fetches the figures while the level opens.
// They add to whatever the server already holds, so callers that check exact counts need a server
// with nothing stored for this level. An empty list seeds nobody.
LevelEnd SolveSeeded(const StatsServerProcess& server, const std::vector<int>& percents,
                     const std::string& lang) {
    for (int p : percents)
        EXPECT_EQ(json::parse(Post(server.Url() + "pictures/set_params.php",
                                   "pack=1&level=1&percent=" + std::to_string(p)))["ok"],
                  true);
    auto dir = TempDir("crowd-bands");
    GameSession game({"--data-dir", dir, "--lang", lang, "--seed", "11", "--stats-url", server.Url(),
                      "--pack", "1", "--ads", "none"});
    game.Send(json{{"op", "step"}, {"seconds", 0.5}});
    game.Send(json{{"op", "settle"}, {"timeout", 5}});
    SpellWord(game);
    game.Send(json{{"op", "step"}, {"seconds", 1}});
    game.Send(json{{"op", "settle"}, {"timeout", 5}});
    game.Send(json{{"op", "step"}, {"seconds", 4}});
    // Braced initialisers are evaluated left to right, so the state is taken before the layout,
    // both from the same moment of the game, as no step lies between them.
    LevelEnd end{game.Send(json{{"op", "state"}}), game.Send(json{{"op", "layout"}})};
    game.Send(json{{"op", "quit"}});
    EXPECT_EQ(game.Finish(), 0);
    return end;
}

// The pointer leads into the layout passed in and is valid only while that object lives, so don't
// pass a temporary. Null means no element has exactly this name.
const json* Named(const json& layout, const std::string& name) {
    for (const json& e : layout["elements"])
        if (e["name"] == name) return &e;
    return nullptr;
}

// Shared by the tests with and without Postgres, so both stores must give the same bands. An
// ASSERT in here leaves only this function, not the calling test.
void ExpectChartOfSeededBands(const StatsServerProcess& server) {
    const std::vector<int> percents{0, 5, 12, 19, 47, 90, 100, 100};
    std::vector<int> bands(10, 0);
    // Ten bands of ten percent, with 100 put into the last one: 100 / 10 = 10 is cut to 9. The
    // list gives 2 in band 0 (0, 5), 2 in band 1 (12, 19), 1 in band 4 (47) and 3 in band 9 (90,
    // 100, 100).
    for (int p : percents)
        ++bands[static_cast<std::size_t>(std::min(p / 10, 9))];
    const LevelEnd end = SolveSeeded(server, percents, "en");
    EXPECT_EQ(end.state["level"]["crowdHistogram"], json(bands));
    const std::string crowd = end.state["level"]["crowdText"];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The 8 is the number of seeded reports, without the player.
    EXPECT_EQ(crowd.rfind("Ink left by players (8): ", 0), 0u) << crowd;
    const json* chart = Named(end.layout, "crowdChart");
    ASSERT_NE(chart, nullptr) << "the chart is not on screen";
    const json& r = (*chart)["rect"];
    const json& safe = end.layout["safe"];
    EXPECT_GE(r[0].get<double>(), safe[0].get<double>());
    EXPECT_LE(r[0].get<double>() + r[2].get<double>(), safe[0].get<double>() + safe[2].get<double>());
}

TEST(CrowdStats, TheLevelEndChartsTheSeededBands) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start());
    ExpectChartOfSeededBands(server);
}

TEST(CrowdStats, TheLevelEndChartsTheSeededBandsFromPostgres) {
    const char* base = std::getenv("SW_PG_URI");
    if (!base || !*base) GTEST_SKIP() << "SW_PG_URI is not set";
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    // A database of the test's own, so the seeded level starts empty and no other test's server
    // (their notifications are database-wide) announces figures into it.
    const std::string database =
        "sw_e2e_bands_" + std::to_string(getpid()) + "_" + std::to_string(std::time(nullptr));
    const std::string b(base);
    const std::size_t query = b.find('?');
    const std::size_t slash = b.rfind('/', query == std::string::npos ? b.size() : query);
    ASSERT_NE(slash, std::string::npos) << "SW_PG_URI names no database";
    const std::string uri =
        b.substr(0, slash + 1) + database + (query == std::string::npos ? "" : b.substr(query));
    // Connects to the database named in SW_PG_URI, as Postgres can't drop the one a session is
    // connected to. The SQL sits in single quotes for the shell and must contain none itself.
    auto admin = [&](const std::string& sql) {
        return std::system(("psql -q '" + b + "' -c '" + sql + "' >/dev/null 2>&1").c_str());
    };
    ASSERT_EQ(admin("CREATE DATABASE " + database), 0);
    {
        // The inner block destroys the server object before the database is dropped.
        StatsServerProcess server;
        ASSERT_TRUE(server.Start({}, uri));
        ExpectChartOfSeededBands(server);
    }
    admin("DROP DATABASE " + database + " WITH (FORCE)");
}

TEST(CrowdStats, TheFirstPlayerIsToldSoInTheirLanguage) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    for (const auto& [lang, text] :
         std::vector<std::pair<std::string, std::string>>{{"en", "You are the first to solve this one"},
                                                          {"ru", "Ты — первый, кто разгадал этот уровень"}}) {
        // A new server for each language: the solve reports the player's own figure, so on a
        // shared one the second player would no longer be the first.
        StatsServerProcess server;
        ASSERT_TRUE(server.Start());
        const LevelEnd end = SolveSeeded(server, {}, lang);
        EXPECT_EQ(end.state["level"]["crowdText"], text) << lang;
        EXPECT_EQ(end.state["level"]["crowdHistogram"], json(std::vector<int>(10, 0))) << lang;
        EXPECT_NE(Named(end.layout, "networkPanel"), nullptr) << lang;
        EXPECT_EQ(Named(end.layout, "crowdChart"), nullptr) << "no bars to draw for nobody";
    }
}

} // namespace
} // namespace sw::test
