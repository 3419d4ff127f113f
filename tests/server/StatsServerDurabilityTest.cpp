// What is acknowledged is stored: the server killed or stopped in the middle
// of a burst of reports, then started again on the same file.
#include "HttpTestClient.h"
#include "ReportBurst.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

constexpr int kClients = 12;

long People(const std::string& reply) {
    const std::size_t at = reply.find("\"people\":");
    return at == std::string::npos ? -1 : std::stol(reply.substr(at + 9));
}

std::string Fetch(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_params.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level))
        .body;
}

std::vector<ReportBurst::Target> Targets(int port) {
    std::vector<ReportBurst::Target> targets;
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
        EXPECT_NE(reply.find("\"percent\":" + std::to_string(10 + i) + ","), std::string::npos) << reply;
        total += burst.Acked(i);
    }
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
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Stderr();

    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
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

} // namespace
