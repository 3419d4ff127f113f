// Several server instances on one PostgreSQL store. Runs when SW_PG_URI names
// a database the tests may write to (tools/server-pg-setup.sh makes one).
#include "HttpTestClient.h"
#include "PgTestDatabase.h"
#include "ReportBurst.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"
#include "TcpProxy.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace {

// Reports until the store takes it again after an outage (at most 5 s); the last status.
int ReportOnceBack(int port, int pack, int level, int percent) {
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        status = Report(port, pack, level, percent);
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
}

int Status(int port, const std::string& path, const std::string& body) {
    return HttpTestClient::PostOnce(port, path, body).status;
}

// Two instances on the test's own database: one that locks a table or stops the store must not
// hold up another test's commits (nor its notifications reach another's instances).
class StatsServerPostgresTest : public PgTestDatabase {
  protected:
    void SetUp() override {
        PgTestDatabase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static unsigned testsSoFar = 0;
        pack = 1000 + static_cast<int>(++testsSoFar);
        // Some cases open thousands of connections from this one address.
        ASSERT_TRUE(a.Start({"--db", this->uri, "--max-connections-per-address", "0"})) << a.Stderr();
        ASSERT_TRUE(b.Start({"--db", this->uri})) << b.Stderr();
    }

    int pack = 0;
    StatsServerProcess a;
    StatsServerProcess b;
};

TEST_F(StatsServerPostgresTest, TwoInstancesAddUpAndEachSeesTheOthersReports) {
    EXPECT_EQ(Report(a.Port(), pack, 1, 40), 200);
    EXPECT_EQ(Report(b.Port(), pack, 1, 60), 200);
    EXPECT_EQ(Report(b.Port(), pack, 2, 7), 200);
    EXPECT_EQ(FetchUntil(a.Port(), pack, 1, R"({"percent":50,"people":2})"), R"({"percent":50,"people":2})");
    EXPECT_EQ(FetchUntil(b.Port(), pack, 1, R"({"percent":50,"people":2})"), R"({"percent":50,"people":2})");
    EXPECT_EQ(FetchUntil(a.Port(), pack, 2, R"({"percent":7,"people":1})"), R"({"percent":7,"people":1})");
    EXPECT_EQ(Fetch(a.Port(), pack, 3), R"({"percent":0,"people":0})");
}

TEST_F(StatsServerPostgresTest, ABatchOfManyLevelsReachesTheOtherInstanceWhole) {
    // Reports for 2,000 levels sent at once commit in a few large batches,
    // each more than one notification can carry.
    constexpr int kLevels = 2000;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 4096));
    setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2 * kLevels) GTEST_SKIP() << "too few file descriptors";
    std::vector<std::unique_ptr<HttpTestClient>> clients;
    for (int level = 1; level <= kLevels; ++level) {
        clients.push_back(std::make_unique<HttpTestClient>(a.Port()));
        clients.back()->Send(HttpTestClient::FormRequest(
            "/pictures/set_params.php", "pack=" + std::to_string(pack) + "&level=" + std::to_string(level) +
                                            "&percent=" + std::to_string(level % 101)));
    }
    for (auto& client : clients)
        ASSERT_EQ(client->Read().status, 200);
    for (int level = 1; level <= kLevels; ++level) {
        const std::string expected = "{\"percent\":" + std::to_string(level % 101) + ",\"people\":1}";
        ASSERT_EQ(FetchUntil(b.Port(), pack, level, expected), expected) << "level " << level;
    }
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

TEST_F(StatsServerPostgresTest, ThreeInstancesUnderLoadWithOneKilledAgreeAndCountWhatWasAcknowledged) {
    StatsServerProcess third;
    ASSERT_TRUE(third.Start({"--db", uri})) << third.Stderr();
    constexpr int kLevels = 3;
    std::vector<ReportBurst::Target> targets;
    for (int level = 1; level <= kLevels; ++level)
        for (const StatsServerProcess* s : {&a, &b, &third})
            for (int copy = 0; copy < 2; ++copy)
                targets.push_back({s->Port(), pack, level, 20 + level});
    ReportBurst burst(targets);
    burst.WaitForAcks(20);
    ASSERT_TRUE(WIFSIGNALED(b.Stop(SIGKILL)));
    burst.Join();

    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        long acked = 0;
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i].level == level) acked += burst.Acked(i);
        // The survivors hold the same figures, and they count every
        // acknowledged report; only the two clients of the killed instance
        // may each have had one committed without hearing so.
        // Each hears the other's last commits a moment later: ask both until they agree.
        std::string onA, onThird;
        for (int attempt = 0; attempt < 100; ++attempt) {
            onA = Fetch(a.Port(), pack, level);
            onThird = Fetch(third.Port(), pack, level);
            if (onA == onThird) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(onA, onThird);
        EXPECT_GE(People(onA), acked) << onA;
        EXPECT_LE(People(onA), acked + 2) << onA;
        EXPECT_NE(onA.find("\"percent\":" + std::to_string(20 + level) + ","), std::string::npos) << onA;
    }
    ASSERT_EQ(third.Stop(SIGTERM), 0) << third.Stderr();
}

TEST_F(StatsServerPostgresTest, ACommitTheDatabaseHoldsUpAnswers503AndStoresNothing) {
    ASSERT_EQ(Report(a.Port(), pack, 1, 10), 200);
    // An operator's transaction locks the table against every writer.
    PGconn* other = PQconnectdb(uri.c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
    PQclear(PQexec(other, "BEGIN"));
    PGresult* locked = PQexec(other, "LOCK TABLE level_stats IN EXCLUSIVE MODE");
    ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(other);
    PQclear(locked);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Report(a.Port(), pack, 1, 90), 503);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(Fetch(a.Port(), pack, 1), R"({"percent":10,"people":1})");

    PQclear(PQexec(other, "ROLLBACK"));
    PQfinish(other);
    const int status = ReportOnceBack(a.Port(), pack, 1, 30);
    ASSERT_EQ(status, 200);
    // The refused report is in no instance's figures, nor in the table.
    EXPECT_EQ(FetchUntil(b.Port(), pack, 1, R"({"percent":20,"people":2})"), R"({"percent":20,"people":2})");
    StatsServerProcess fresh;
    ASSERT_TRUE(fresh.Start({"--db", uri})) << fresh.Stderr();
    EXPECT_EQ(Fetch(fresh.Port(), pack, 1), R"({"percent":20,"people":2})");
}

// The server's own database connections through a relay that can stall or cut them.
class StatsServerPostgresFaultTest : public StatsServerPostgresTest {
  protected:
    void SetUp() override {
        StatsServerPostgresTest::SetUp();
        if (IsSkipped()) return;
        // postgresql://user:password@HOST:PORT/db
        const std::size_t at = uri.rfind('@');
        const std::size_t colon = uri.find(':', at);
        const std::size_t slash = uri.find('/', colon);
        ASSERT_TRUE(at != std::string::npos && colon != std::string::npos && slash != std::string::npos);
        proxy = std::make_unique<TcpProxy>(uri.substr(at + 1, colon - at - 1),
                                           std::atoi(uri.substr(colon + 1, slash - colon - 1).c_str()));
        relayed = uri.substr(0, colon + 1) + std::to_string(proxy->Port()) + uri.substr(slash);
        ASSERT_TRUE(server.Start({"--db", relayed})) << server.Stderr();
        ASSERT_EQ(Report(server.Port(), pack, 1, 60), 200);
    }

    std::unique_ptr<TcpProxy> proxy;
    std::string relayed;
    StatsServerProcess server;
};

TEST_F(StatsServerPostgresFaultTest, AStalledDatabaseCostsReports503NotFetchesAndRecovers) {
    proxy->Pause();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Report(server.Port(), pack, 1, 0), 503);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    // Cached figures are still answered, at once.
    EXPECT_EQ(Fetch(server.Port(), pack, 1), R"({"percent":60,"people":1})");
    EXPECT_EQ(Fetch(server.Port(), pack, 2), R"({"percent":0,"people":0})");
    EXPECT_EQ(Get(server.Port(), "/healthz").status, 503);

    proxy->Resume();
    const int status = ReportOnceBack(server.Port(), pack, 1, 20);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Fetch(server.Port(), pack, 1), R"({"percent":40,"people":2})");
    // The report refused during the stall was never counted (or, if its commit
    // did land, it shows: the server could not know, and said 503).
    EXPECT_EQ(FetchUntil(a.Port(), pack, 1, R"({"percent":40,"people":2})"), R"({"percent":40,"people":2})");
}

TEST_F(StatsServerPostgresFaultTest, AStoppedDatabaseIsRefusedFastAndFoundAgain) {
    proxy->Drop();
    for (int i = 0; i < 3; ++i) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Report(server.Port(), pack, 2, 10), 503);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    }
    EXPECT_EQ(Fetch(server.Port(), pack, 1), R"({"percent":60,"people":1})");
    // Meanwhile another instance, on the database directly, goes on; once
    // back, this one hears of it.
    EXPECT_EQ(Report(a.Port(), pack, 1, 30), 200);
    proxy->Resume();
    EXPECT_EQ(FetchUntil(server.Port(), pack, 1, R"({"percent":45,"people":2})"),
              R"({"percent":45,"people":2})");
    const int status = ReportOnceBack(server.Port(), pack, 2, 10);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(FetchUntil(a.Port(), pack, 2, R"({"percent":10,"people":1})"), R"({"percent":10,"people":1})");
    // One outage is one error, however many reports it refused.
    EXPECT_EQ(MetricValue(server.Port(), "sw_store_errors_total"), 1);
    EXPECT_GE(MetricValue(server.Port(), "sw_store_reconnects_total{connection=\"writer\"}"), 1);
    EXPECT_GE(MetricValue(server.Port(), "sw_store_reconnects_total{connection=\"listener\"}"), 1);
    // The listener comes back on its own pauses, maybe after the writer: wait for it (at most 10 s).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (MetricValue(server.Port(), "sw_store_connected{connection=\"listener\"}") != 1 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(MetricValue(server.Port(), "sw_store_connected{connection=\"listener\"}"), 1);
    // From then on the other instance's commits arrive as notifications and are applied.
    EXPECT_EQ(Report(a.Port(), pack, 3, 50), 200);
    EXPECT_EQ(FetchUntil(server.Port(), pack, 3, R"({"percent":50,"people":1})"),
              R"({"percent":50,"people":1})");
    const double applied = MetricValue(server.Port(), "sw_notifications_applied_total");
    EXPECT_GE(applied, 1);
    EXPECT_GE(MetricValue(server.Port(), "sw_notifications_received_total"), applied);
}

TEST_F(StatsServerPostgresFaultTest, SigtermEndsTheServerWithinASecondWhileTheDatabaseIsStalled) {
    proxy->Pause();
    HttpTestClient waiting(server.Port());
    ASSERT_TRUE(waiting.Send(HttpTestClient::FormRequest(
        "/pictures/set_params.php", "pack=" + std::to_string(pack) + "&level=1&percent=5")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    const int status = server.Stop(SIGTERM);
    // About 0.8 s: the commit in flight gets its 0.7 s; the margin is for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << server.Stderr();
    EXPECT_EQ(waiting.Read().status, 503);
}

// Asks `path` every 50 ms until it answers 200; the seconds that took (99 if never within 10 s).
double SecondsUntilOk(int port, const std::string& path) {
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        if (Get(port, path).status == 200)
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 99;
}

TEST_F(StatsServerPostgresFaultTest, AfterTheDatabaseComesBackWithNoTrafficTheServerIsReadyAndTakesReports) {
    proxy->Drop(); // every connection cut, new ones refused: a restart
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Get(server.Port(), "/readyz").status, 503);
    EXPECT_EQ(Get(server.Port(), "/livez").status, 200);
    proxy->Resume();
    // No report in between: the writer and the listener come back by themselves.
    EXPECT_LT(SecondsUntilOk(server.Port(), "/readyz"), 5.0);
    EXPECT_LT(SecondsUntilOk(server.Port(), "/healthz"), 5.0);
    EXPECT_EQ(Report(server.Port(), pack, 1, 20), 200) << server.Stderr();
    EXPECT_EQ(Fetch(server.Port(), pack, 1), R"({"percent":40,"people":2})");
}

TEST(StatsServerPostgresStart, AStartWithTheDatabaseDownWaitsNotReadyAndNeverLogsThePassword) {
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", "postgresql://user:TOPSECRET@127.0.0.1:1/stats"})) << server.Stderr();
    EXPECT_EQ(Get(server.Port(), "/livez").status, 200);
    EXPECT_EQ(Get(server.Port(), "/readyz").status, 503);
    EXPECT_EQ(Status(server.Port(), "/pictures/get_params.php", "pack=1&level=1"), 503);
    EXPECT_EQ(Status(server.Port(), "/pictures/set_params.php", "pack=1&level=1&percent=5"), 503);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(server.Running());
    const auto started = std::chrono::steady_clock::now();
    const int status = server.Stop(SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string err = server.Stderr();
    EXPECT_NE(err.find("postgresql"), std::string::npos) << err;
    EXPECT_EQ(err.find("TOPSECRET"), std::string::npos) << err;
}

TEST_F(StatsServerPostgresFaultTest, AStartWithTheDatabaseDownBecomesReadySoonAfterTheDatabase) {
    proxy->Drop();
    StatsServerProcess waiting;
    ASSERT_TRUE(waiting.Start({"--db", relayed})) << waiting.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(waiting.Running());
    EXPECT_EQ(Get(waiting.Port(), "/readyz").status, 503);
    proxy->Resume();
    EXPECT_LT(SecondsUntilOk(waiting.Port(), "/readyz"), 5.0) << waiting.Stderr();
    EXPECT_EQ(Fetch(waiting.Port(), pack, 1), R"({"percent":60,"people":1})");
    EXPECT_EQ(Report(waiting.Port(), pack, 1, 0), 200);
    EXPECT_EQ(waiting.Stop(SIGTERM), 0);
}

} // namespace
