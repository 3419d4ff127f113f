// What is acknowledged is stored: the server killed or stopped in the middle
// of a burst of reports, then started again on the same file.
#include "HttpTestClient.h"
#include "ReportBurst.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kClients = 12;

// One number from the file, read as an operator's shell would, beside the server.
long long Query(const std::string& db, const char* sql) {
    sqlite3* c = nullptr;
    sqlite3_stmt* q = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(c, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        value = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(c);
    return value;
}

std::vector<ReportBurst::Target> Targets(int port) {
    std::vector<ReportBurst::Target> targets;
    // Each client gets its own level and percent, from level 1 with 10 to level 12 with 21, so a
    // report stored under the wrong level would show.
    for (int i = 0; i < kClients; ++i)
        targets.push_back({port, 7, i + 1, 10 + i});
    return targets;
}

TEST(StatsServerDurability, KillDuringABurstLosesNoAcknowledgedReport) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();

    ReportBurst burst(Targets(server.Port()));
    burst.WaitForAcks(50);
    const int status = server.Stop(SIGKILL); // while the clients keep sending
    ASSERT_TRUE(WIFSIGNALED(status));
    // Joining comes before any count is read, since a client may still be taking in a reply that
    // was sent before the kill.
    burst.Join();

    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    long total = 0;
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        const std::string reply = Fetch(server.Port(), 7, i + 1);
        const long people = People(reply);
        // The one report in flight at the kill may have been committed
        // without its acknowledgement reaching the client.
        EXPECT_GE(people, burst.Acked(i)) << reply;
        EXPECT_LE(people, burst.Acked(i) + 1) << reply;
        // Every report for a level carries the same percent, so the expected figure doesn't depend
        // on how many were stored. The trailing comma stops 10 from matching 100.
        EXPECT_NE(reply.find("\"percent\":" + std::to_string(10 + i) + ","), std::string::npos) << reply;
        total += burst.Acked(i);
    }
    // Guards against passing on an idle burst: if clients had failed early, zero stored and zero
    // acknowledged would satisfy the checks above.
    EXPECT_GE(total, 50 * kClients);
}

TEST(StatsServerDurability, SigtermDuringABurstStoresExactlyWhatWasAcknowledged) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();

    ReportBurst burst(Targets(server.Port()));
    burst.WaitForAcks(50);
    const int status = server.Stop(SIGTERM);
    burst.Join();
    // The server must exit by itself with code 0; being ended by the signal would fail here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Stderr();

    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // Equality is stricter than the range allowed after SIGKILL: an orderly stop may not leave
        // a stored report whose acknowledgement never reached the client.
        EXPECT_EQ(People(Fetch(server.Port(), 7, i + 1)), burst.Acked(i));
    }
}

TEST(StatsServerDurability, TheWalIsCheckpointedBesideTheCommitsAndKeptBounded) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db, "--threads", "1"})) << server.Stderr();
    // One report a commit, each to its own level: about three WAL frames
    // each, far past the checkpoint threshold of 1000.
    constexpr int kReports = 1500;
    HttpTestClient client(server.Port());
    for (int i = 1; i <= kReports; ++i)
        ASSERT_EQ(client
                      .Post("/pictures/set_params.php",
                            "pack=9&level=" + std::to_string(i) + "&percent=" + std::to_string(i % 101))
                      .status,
                  200)
            << i;
    // Checkpoints ran (the WAL was reused instead of growing by every
    // commit) and the file holds what they moved.
    struct stat wal {};
    ASSERT_EQ(stat((db + "-wal").c_str(), &wal), 0);
    EXPECT_LT(wal.st_size, 2000 * 4096) << wal.st_size;
    struct stat main {};
    ASSERT_EQ(stat(db.c_str(), &main), 0);
    EXPECT_GT(main.st_size, 4096) << main.st_size;
    // Killed, nothing acknowledged is lost.
    server.Stop(SIGKILL);
    StatsServerProcess again;
    ASSERT_TRUE(again.Start({"--db", db})) << again.Stderr();
    for (int i : {1, 777, kReports})
        EXPECT_EQ(People(Fetch(again.Port(), 9, i)), 1) << i;
}

// Reports are appended to a log and folded into the level totals later; a
// kill leaves the log, the next start folds it, and every report is counted
// once whichever table it was in.
TEST(StatsServerDurability, TheReportLogIsFoldedOnceWhenQuietAtAStartAndAtAStop) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    HttpTestClient client(server.Port());
    const auto report = [&](int level, int percent) {
        return client
            .Post("/pictures/set_params.php",
                  "pack=4&level=" + std::to_string(level) + "&percent=" + std::to_string(percent))
            .status;
    };
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(report(1 + i % 3, 40), 200) << i;
    // Still in the log at first: the totals the file shows add it in.
    EXPECT_EQ(Query(db, "SELECT sum(count) FROM level_totals"), 30);
    // Folded once reports pause.
    for (int tries = 0; tries < 60 && Query(db, "SELECT count(*) FROM report_log") != 0; ++tries)
        usleep(100'000);
    EXPECT_EQ(Query(db, "SELECT count(*) FROM report_log"), 0);
    EXPECT_EQ(Query(db, "SELECT count FROM level_stats WHERE pack = 4 AND level = 1"), 10);
    EXPECT_EQ(Query(db, "SELECT b4 FROM level_stats WHERE pack = 4 AND level = 1"), 10);

    // More reports, then a kill before they are folded.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(report(1, 95), 200) << i;
    ASSERT_TRUE(WIFSIGNALED(server.Stop(SIGKILL)));
    EXPECT_EQ(Query(db, "SELECT count(*) FROM report_log"), 20);

    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(People(Fetch(server.Port(), 4, 1)), 30);
    EXPECT_EQ(People(Fetch(server.Port(), 4, 2)), 10);
    HttpTestClient again(server.Port());
    ASSERT_EQ(again.Post("/pictures/set_params.php", "pack=4&level=2&percent=0").status, 200);
    ASSERT_TRUE(WIFEXITED(server.Stop(SIGTERM)));
    // A stop leaves the file folded: the totals and their bands, each report once.
    EXPECT_EQ(Query(db, "SELECT count(*) FROM report_log"), 0);
    EXPECT_EQ(Query(db, "SELECT count FROM level_stats WHERE pack = 4 AND level = 1"), 30);
    EXPECT_EQ(Query(db, "SELECT b9 FROM level_stats WHERE pack = 4 AND level = 1"), 20);
    EXPECT_EQ(Query(db, "SELECT sum FROM level_stats WHERE pack = 4 AND level = 1"), 10 * 40 + 20 * 95);
    EXPECT_EQ(Query(db, "SELECT count FROM level_stats WHERE pack = 4 AND level = 2"), 11);
    EXPECT_EQ(Query(db, "SELECT b0 FROM level_stats WHERE pack = 4 AND level = 2"), 1);
}

// Under load commits are spaced out so that reports share them; a report
// that finds the writer idle is not held for the spacing.
TEST(StatsServerDurability, ReportsArrivingTogetherShareACommitAndALoneOneIsNotHeld) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/stats.sqlite", "--commit-spacing", "3000000"}))
        << server.Stderr();
    const auto post = [&](int level) { return Report(server.Port(), 2, level, 50); };
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(post(1), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));

    // Right behind it: twenty at once wait out the three seconds together.
    std::vector<std::thread> clients;
    std::vector<int> statuses(20);
    for (int i = 0; i < 20; ++i)
        clients.emplace_back([&, i] { statuses[i] = post(2 + i); });
    for (auto& c : clients)
        c.join();
    for (int s : statuses)
        EXPECT_EQ(s, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    const long batches = static_cast<long>(MetricValue(server.Port(), "sw_batch_reports_count"));
    EXPECT_GE(batches, 2);
    EXPECT_LE(batches, 3); // the lone one, and the twenty in one or (arriving across the turn) two
    EXPECT_EQ(MetricValue(server.Port(), "sw_batch_reports_sum"), 21);

    // A stop does not wait out the spacing.
    std::thread late([&] { EXPECT_EQ(post(30), 200); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopping = std::chrono::steady_clock::now();
    ASSERT_TRUE(WIFEXITED(server.Stop(SIGTERM)));
    late.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(2500));
}

} // namespace
