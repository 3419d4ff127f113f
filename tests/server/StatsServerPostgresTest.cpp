// Several server instances on one PostgreSQL store. Runs when SW_PG_URI names
// a database the tests may write to (tools/server-pg-setup.sh makes one).
#include "HttpTestClient.h"
#include "ReportBurst.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long People(const std::string& reply) {
    const std::size_t at = reply.find("\"people\":");
    return at == std::string::npos ? -1 : std::stol(reply.substr(at + 9));
}

std::string Fetch(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_params.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level))
        .body;
}

int Report(int port, int pack, int level, int percent) {
    return HttpTestClient::PostOnce(port, "/pictures/set_params.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level) +
                                        "&percent=" + std::to_string(percent))
        .status;
}

class StatsServerPostgresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* uri = std::getenv("SW_PG_URI");
        if (!uri || !*uri) GTEST_SKIP() << "SW_PG_URI is not set";
        this->uri = uri;
        // The database outlives test runs: a pack of this run's own keeps
        // earlier runs' rows out of the counts.
        static unsigned testsSoFar = 0;
        pack = 1000 + static_cast<int>((static_cast<unsigned>(std::time(nullptr)) * 2654435761u ^
                                        static_cast<unsigned>(getpid()) * 40503u ^ ++testsSoFar * 97u) %
                                       2000000000u);
        ASSERT_TRUE(a.Start({"--db", this->uri})) << a.Stderr();
        ASSERT_TRUE(b.Start({"--db", this->uri})) << b.Stderr();
    }

    std::string uri;
    int pack = 0;
    StatsServerProcess a;
    StatsServerProcess b;
};

TEST_F(StatsServerPostgresTest, TwoInstancesAddUpAndEachSeesTheOthersReports) {
    EXPECT_EQ(Report(a.Port(), pack, 1, 40), 200);
    EXPECT_EQ(Report(b.Port(), pack, 1, 60), 200);
    EXPECT_EQ(Report(b.Port(), pack, 2, 7), 200);
    EXPECT_EQ(Fetch(a.Port(), pack, 1), R"({"percent":50,"people":2})");
    EXPECT_EQ(Fetch(b.Port(), pack, 1), R"({"percent":50,"people":2})");
    EXPECT_EQ(Fetch(a.Port(), pack, 2), R"({"percent":7,"people":1})");
    EXPECT_EQ(Fetch(a.Port(), pack, 3), R"({"percent":0,"people":0})");
}

TEST_F(StatsServerPostgresTest, ConcurrentBurstsOnBothWithOneKilledLoseNoAcknowledgedReport) {
    // Both instances write the same rows at once, so their batches contend
    // for the same row locks.
    constexpr int kLevels = 4;
    std::vector<ReportBurst::Target> targets;
    for (int level = 1; level <= kLevels; ++level) {
        targets.push_back({a.Port(), pack, level, 30});
        targets.push_back({b.Port(), pack, level, 30});
        targets.push_back({a.Port(), pack, level, 30});
        targets.push_back({b.Port(), pack, level, 30});
    }
    ReportBurst burst(targets);
    burst.WaitForAcks(30);
    ASSERT_TRUE(WIFSIGNALED(a.Stop(SIGKILL)));
    burst.Join();
    ASSERT_EQ(b.Stop(SIGTERM), 0) << b.Stderr();

    StatsServerProcess c;
    ASSERT_TRUE(c.Start({"--db", uri})) << c.Stderr();
    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        long acked = 0;
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].level == level) acked += burst.Acked(i);
        const std::string reply = Fetch(c.Port(), pack, level);
        // Two clients per level talked to the killed instance: each may have
        // had one report committed but not acknowledged.
        EXPECT_GE(People(reply), acked) << reply;
        EXPECT_LE(People(reply), acked + 2) << reply;
        EXPECT_NE(reply.find("\"percent\":30,"), std::string::npos) << reply;
    }
}

TEST(StatsServerPostgresStart, AnUnreachableDatabaseFailsToStartWithoutLoggingThePassword) {
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit(
                  {"--port", "0", "--db", "postgresql://user:TOPSECRET@127.0.0.1:1/stats"}, err),
              1);
    EXPECT_NE(err.find("postgresql"), std::string::npos) << err;
    EXPECT_EQ(err.find("TOPSECRET"), std::string::npos) << err;
}

} // namespace
