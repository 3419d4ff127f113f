// The ten bands of ink left kept beside each level's totals: counted in the
// same commit, durable, validated like the fetch, and followed by every
// instance on a shared PostgreSQL store (when SW_PG_URI is set).
#include "HttpTestClient.h"
#include "PgTestDatabase.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBands = "/pictures/get_bands.php";

// The band edges: 9 and 10, 89 and 90, and 100 in the last band.
const std::vector<int> kEdgePercents{0, 9, 10, 19, 55, 89, 90, 100, 100};
const std::string kEdgeBands = R"({"bands":[2,2,0,0,0,1,0,0,1,3]})";

TEST(StatsServerBands, ReportsAreCountedInTheirBandAndSurviveARestart) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(Bands(server.Port(), 2, 3), R"({"bands":[0,0,0,0,0,0,0,0,0,0]})");
    for (int percent : kEdgePercents)
        ASSERT_EQ(Report(server.Port(), 2, 3, percent), 200);
    EXPECT_EQ(Bands(server.Port(), 2, 3), kEdgeBands);
    EXPECT_EQ(Bands(server.Port(), 2, 4), R"({"bands":[0,0,0,0,0,0,0,0,0,0]})");
    EXPECT_EQ(server.Stop(SIGKILL), SIGKILL); // every acknowledged report is on disk

    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(Bands(server.Port(), 2, 3), kEdgeBands);
    // The totals' fetch keeps its exact form beside it.
    EXPECT_EQ(Fetch(server.Port(), 2, 3), R"({"percent":52.44444444444444,"people":9})");
}

TEST(StatsServerBands, TheBandsEndpointTakesTheFetchsFormAndRules) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start(
        {"--db", folder.Path() + "/stats.sqlite", "--packs", SW_SOURCE_DIR "/assets/packs.json"}))
        << server.Stderr();
    const struct {
        const char* body;
        int status;
    } cases[] = {
        {"pack=1&level=1", 200},           {"level=1&pack=1", 200},  {"pack=1", 400},
        {"pack=1&level=1&percent=5", 400}, {"pack=-1&level=1", 400}, {"pack=1&level=1x", 400},
        {"pack=1&level=9999", 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kBands, c.body).status, c.status) << c.body;
    EXPECT_EQ(Get(server.Port(), kBands).status, 405);
}

// Each test in a database of its own on SW_PG_URI's server.
class StatsServerBandsPostgres : public PgTestDatabase {};

TEST_F(StatsServerBandsPostgres, EachInstanceFollowsTheOthersBands) {
    StatsServerProcess a, b;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_TRUE(b.Start({"--db", uri})) << b.Stderr();
    for (std::size_t i = 0; i < kEdgePercents.size(); ++i)
        ASSERT_EQ(Report((i % 2 ? a : b).Port(), 7, 1, kEdgePercents[i]), 200);
    EXPECT_EQ(BandsUntil(a.Port(), 7, 1, kEdgeBands), kEdgeBands);
    EXPECT_EQ(BandsUntil(b.Port(), 7, 1, kEdgeBands), kEdgeBands);

    // A third instance loads them from the table.
    StatsServerProcess c;
    ASSERT_TRUE(c.Start({"--db", uri})) << c.Stderr();
    EXPECT_EQ(Bands(c.Port(), 7, 1), kEdgeBands);
}

TEST_F(StatsServerBandsPostgres, ABatchOfManyLevelsReachesTheOtherInstanceWithItsBands) {
    StatsServerProcess a, b;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_TRUE(b.Start({"--db", uri})) << b.Stderr();
    // Concurrent reports over many levels make batches whose announcement
    // spans several notifications.
    constexpr int kLevels = 600;
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t)
        senders.emplace_back([&, t] {
            for (int level = 1 + t; level <= kLevels; level += 8)
                EXPECT_EQ(Report(a.Port(), 8, level, level % 101), 200);
        });
    for (std::thread& s : senders)
        s.join();
    for (int level = 1; level <= kLevels; level += 37) {
        std::string expected = R"({"bands":[)";
        for (int band = 0; band < 10; ++band)
            expected += std::string(band ? "," : "") +
                        (static_cast<int>(std::min(level % 101, 99) / 10) == band ? "1" : "0");
        expected += "]}";
        EXPECT_EQ(BandsUntil(b.Port(), 8, level, expected), expected) << level;
    }
}

TEST_F(StatsServerBandsPostgres, TotalsAnnouncedByAnOlderServerKeepTheBandsHeld) {
    StatsServerProcess a;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_EQ(Report(a.Port(), 9, 1, 95), 200);
    // What a server from before the bands commits and announces: totals only.
    Exec("UPDATE level_stats SET count = count + 1, sum = sum + 20 WHERE pack = 9 AND level = 1;"
         " SELECT pg_notify('sw_level_stats', '9 1 2 115')");
    EXPECT_EQ(FetchUntil(a.Port(), 9, 1, R"({"percent":57.5,"people":2})"), R"({"percent":57.5,"people":2})");
    EXPECT_EQ(Bands(a.Port(), 9, 1), R"({"bands":[0,0,0,0,0,0,0,0,0,1]})");
}

} // namespace
