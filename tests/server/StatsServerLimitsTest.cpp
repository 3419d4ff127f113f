// What keeps the server standing and the statistics honest: a store that
// cannot commit, silent and surplus connections, the pack list, the report
// limit, and the operator's endpoints.
#include "HttpTestClient.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

const std::string kFetch = "/pictures/get_params.php";
const std::string kReport = "/pictures/set_params.php";

std::string ReportBody(int pack, int level, int percent) {
    return "pack=" + std::to_string(pack) + "&level=" + std::to_string(level) +
           "&percent=" + std::to_string(percent);
}

std::string FetchBody(int pack, int level) {
    return "pack=" + std::to_string(pack) + "&level=" + std::to_string(level);
}

TEST(StatsServerStore, AFailedCommitAnswers503StoresNothingAndFetchesGoOn) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    ASSERT_EQ(HttpTestClient::PostOnce(server.Port(), kReport, ReportBody(6, 1, 20)).status, 200);

    // Another process takes the file's write lock, as an operator's sqlite3
    // shell or a backup would.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    HttpTestClient reporter(server.Port());
    ASSERT_TRUE(reporter.Send(HttpTestClient::FormRequest(kReport, ReportBody(6, 1, 90))));
    // While the writer waits on the lock, fetches are answered from memory.
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(6, 1)).body,
              R"({"percent":20,"people":1})");
    const auto refused = reporter.Read();
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_EQ(Get(server.Port(), "/healthz").status, 503);
    EXPECT_NE(server.Stderr().find("level=error"), std::string::npos) << server.Stderr();

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(6, 1)).body,
              R"({"percent":20,"people":1})");
    ASSERT_EQ(HttpTestClient::PostOnce(server.Port(), kReport, ReportBody(6, 1, 40)).status, 200);
    EXPECT_EQ(Get(server.Port(), "/healthz").status, 200);

    // The file agrees: the refused report is not in it.
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(6, 1)).body,
              R"({"percent":30,"people":2})");
}

TEST(StatsServerConnections, ASilentConnectionIsCutAtTheReadTimeoutNotTheIdleOne) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(
        server.Start({"--db", folder.Path() + "/s.sqlite", "--read-timeout", "1", "--idle-timeout", "3600"}))
        << server.Stderr();
    HttpTestClient silent(server.Port());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(silent.PeerClosed()); // waits at most 10 s
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // A connection that has had its answer waits the idle timeout instead.
    HttpTestClient used(server.Port());
    ASSERT_EQ(used.Post(kFetch, FetchBody(1, 1)).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(used.Post(kFetch, FetchBody(1, 1)).status, 200);
}

TEST(StatsServerConnections, PastTheLimitANewConnectionIsRefusedAtOnce) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--max-connections", "3"}))
        << server.Stderr();
    std::vector<std::unique_ptr<HttpTestClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<HttpTestClient>(server.Port()));
        ASSERT_EQ(held.back()->Post(kFetch, FetchBody(1, 1)).status, 200);
    }
    HttpTestClient extra(server.Port());
    const auto refused = extra.Read();
    EXPECT_EQ(refused.status, 503) << refused.headers;
    EXPECT_TRUE(extra.PeerClosed());

    // Room again once one leaves; the server notices the close in its own time.
    held.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(1, 1)).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
    // Tries while the close was not yet seen were refused too: at least one.
    HttpTestClient::Response metrics;
    for (int attempt = 0; attempt < 50 && metrics.status != 200; ++attempt)
        metrics = Get(server.Port(), "/metrics");
    const std::size_t at = metrics.body.find("\nsw_connections_refused_total ");
    ASSERT_NE(at, std::string::npos) << metrics.body;
    EXPECT_GE(std::atoi(metrics.body.c_str() + at + 30), 1) << metrics.body;
}

TEST(StatsServerConnections, AtTheLimitTheOldestSilentConnectionMakesRoom) {
    TempFolder folder;
    StatsServerProcess server;
    // One loop, so that every connection meets the same limit and order.
    ASSERT_TRUE(
        server.Start({"--db", folder.Path() + "/s.sqlite", "--max-connections", "2", "--threads", "1"}))
        << server.Stderr();
    HttpTestClient oldest(server.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HttpTestClient younger(server.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HttpTestClient player(server.Port());
    EXPECT_EQ(player.Post(kFetch, FetchBody(1, 1)).status, 200);
    EXPECT_TRUE(oldest.PeerClosed());
    // Now the player's connection is in use: the next newcomer takes the
    // younger silent one's place, and the one after that is refused.
    HttpTestClient second(server.Port());
    EXPECT_EQ(second.Post(kFetch, FetchBody(1, 1)).status, 200);
    EXPECT_TRUE(younger.PeerClosed());
    HttpTestClient third(server.Port());
    EXPECT_EQ(third.Read().status, 503);
    EXPECT_EQ(player.Post(kFetch, FetchBody(1, 1)).status, 200);
}

class StatsServerPacksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        packs = folder.Path() + "/packs.json";
        // The game's format; members the server does not need are ignored.
        std::ofstream(packs) << R"([
          {"id": 1, "premium": false, "words": "packs/1/words.txt",
           "pictures": ["packs/1/01.png", "packs/1/02.png", "packs/1/03.png"]},
          {"id": 101, "premium": true, "pictures": ["a.png", "b.png"]},
          {"id": "junk"}, 7
        ])";
    }
    TempFolder folder;
    std::string packs;
    StatsServerProcess server;
};

TEST_F(StatsServerPacksTest, OnlyListedPacksAndLevelsAreFetchedOrReported) {
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--packs", packs})) << server.Stderr();
    const int port = server.Port();
    struct Case {
        int pack, level, expected;
    };
    for (const Case c : std::vector<Case>{{1, 1, 200},
                                          {1, 3, 200},
                                          {101, 2, 200},
                                          {1, 4, 404},
                                          {2, 1, 404},
                                          {101, 3, 404},
                                          {102, 1, 404}}) {
        SCOPED_TRACE(FetchBody(c.pack, c.level));
        EXPECT_EQ(HttpTestClient::PostOnce(port, kFetch, FetchBody(c.pack, c.level)).status, c.expected);
        EXPECT_EQ(HttpTestClient::PostOnce(port, kReport, ReportBody(c.pack, c.level, 50)).status,
                  c.expected);
    }
    EXPECT_EQ(HttpTestClient::PostOnce(port, kFetch, FetchBody(1, 3)).body, R"({"percent":50,"people":1})");

    // Without the list the refused reports would show: they were never stored.
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite"})) << server.Stderr();
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(2, 1)).body,
              R"({"percent":0,"people":0})");
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(1, 4)).body,
              R"({"percent":0,"people":0})");
}

TEST_F(StatsServerPacksTest, AMissingOrBrokenPackListFailsToStart) {
    std::ofstream(folder.Path() + "/broken.json") << "{\"id\": 1}";
    for (const std::string& path : {folder.Path() + "/none.json", folder.Path() + "/broken.json"}) {
        SCOPED_TRACE(path);
        std::string err;
        EXPECT_EQ(StatsServerProcess::RunToExit(
                      {"--port", "0", "--db", folder.Path() + "/s.sqlite", "--packs", path}, err),
                  1);
        EXPECT_NE(err.find("pack list"), std::string::npos) << err;
    }
}

std::string ReportFrom(const std::string& realIp, int percent) {
    const std::string body = ReportBody(3, 1, percent);
    return "POST " + kReport + " HTTP/1.1\r\nHost: x\r\nX-Real-IP: " + realIp +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Sends `count` reports claiming to come from `realIp`; the statuses.
std::vector<int> Reports(int port, const std::string& realIp, int count) {
    std::vector<int> statuses;
    HttpTestClient client(port);
    for (int i = 0; i < count; ++i) {
        client.Send(ReportFrom(realIp, 10));
        statuses.push_back(client.Read().status);
    }
    return statuses;
}

TEST(StatsServerRateLimit, ReportsPastTheBucketGet429AndAForgedHeaderDoesNotHelp) {
    TempFolder folder;
    StatsServerProcess server;
    // 1 a second, bursts of 5: a test this short sees at most one refill.
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--report-rate", "1"})) << server.Stderr();
    std::vector<int> statuses = Reports(server.Port(), "10.0.0.1", 5);
    const std::vector<int> more = Reports(server.Port(), "10.0.0.2", 3);
    statuses.insert(statuses.end(), more.begin(), more.end());
    // The header came from a peer that is no proxy: one bucket for both.
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 5), std::vector<int>(5, 200));
    EXPECT_EQ(statuses.back(), 429);
    // Fetches are not limited.
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(3, 1)).status, 200);
    const auto metrics = Get(server.Port(), "/metrics").body;
    EXPECT_NE(metrics.find("sw_requests_total{route=\"report\",status=\"429\"}"), std::string::npos)
        << metrics;
}

TEST(StatsServerRateLimit, BehindATrustedProxyEachForwardedClientHasItsOwnBucket) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start(
        {"--db", folder.Path() + "/s.sqlite", "--report-rate", "1", "--trusted-proxy", "127.0.0.1"}))
        << server.Stderr();
    const std::vector<int> first = Reports(server.Port(), "198.51.100.7", 7);
    EXPECT_EQ(first.back(), 429);
    const std::vector<int> second = Reports(server.Port(), "198.51.100.8", 5);
    EXPECT_EQ(std::count(second.begin(), second.end(), 200), 5);
}

TEST(StatsServerRateLimit, AHeaderFromAPeerThatIsNotTheTrustedProxyIsIgnored) {
    TempFolder folder;
    StatsServerProcess server;
    // The proxy is another loopback address: this test's client (127.0.0.1) is not it, so each
    // report is limited as the client itself, whatever address its header names.
    ASSERT_TRUE(server.Start(
        {"--db", folder.Path() + "/s.sqlite", "--report-rate", "1", "--trusted-proxy", "127.0.0.2"}))
        << server.Stderr();
    const auto started = std::chrono::steady_clock::now();
    std::vector<int> statuses;
    for (int i = 1; i <= 12; ++i)
        statuses.push_back(Reports(server.Port(), "198.51.100." + std::to_string(i), 1).front());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A burst of 5, plus one report a second of the time the test took.
    const long answered = std::count(statuses.begin(), statuses.end(), 200);
    EXPECT_GE(answered, 5);
    EXPECT_LE(answered, 5 + static_cast<long>(seconds) + 1);
    EXPECT_EQ(statuses.back(), 429);
}

TEST(StatsServerRateLimit, TheBucketRefillsWithTimeAndOnlyWithTime) {
    TempFolder folder;
    StatsServerProcess server;
    // 2 a second, bursts of 5.
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--report-rate", "2"})) << server.Stderr();
    const auto started = std::chrono::steady_clock::now();
    const std::vector<int> burst = Reports(server.Port(), "10.0.0.1", 6);
    EXPECT_EQ(std::vector<int>(burst.begin(), burst.begin() + 5), std::vector<int>(5, 200));
    EXPECT_EQ(burst.back(), 429);
    // 1.6 s refill at least 3 tokens; then the bucket runs dry again and stays dry, however long
    // ago it was made.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    const std::vector<int> later = Reports(server.Port(), "10.0.0.1", 12);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long refilled = std::count(later.begin(), later.end(), 200);
    EXPECT_GE(refilled, 3);
    // No more than the burst and the rate over the whole test allow.
    EXPECT_LE(refilled, static_cast<long>(2 * seconds) + 1);
    EXPECT_EQ(later.back(), 429);
}

TEST(StatsServerOperations, HealthAndMetricsAnswerInTheirFormats) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite"})) << server.Stderr();
    ASSERT_EQ(HttpTestClient::PostOnce(server.Port(), kReport, ReportBody(1, 1, 10)).status, 200);
    ASSERT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, FetchBody(1, 1)).status, 200);
    ASSERT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, "pack=x").status, 400);

    const auto health = Get(server.Port(), "/healthz");
    EXPECT_EQ(health.status, 200);
    const auto metrics = Get(server.Port(), "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    for (const std::string line : {
             "sw_requests_total{route=\"fetch\",status=\"200\"} 1\n",
             "sw_requests_total{route=\"fetch\",status=\"400\"} 1\n",
             "sw_requests_total{route=\"report\",status=\"200\"} 1\n",
             "sw_requests_total{route=\"healthz\",status=\"200\"} 1\n",
             "sw_report_seconds_count 1\n",
             "sw_fetch_seconds_bucket{le=\"+Inf\"} 1\n",
             "sw_batch_reports_bucket{le=\"1\"} 1\n",
             "sw_commit_seconds_count 1\n",
             "sw_store_errors_total 0\n",
             // Series of labels nothing has used yet are there, at zero.
             "sw_requests_total{route=\"report\",status=\"429\"} 0\n",
             "sw_fetch_seconds_bucket{le=\"1e-05\"} ",
             "sw_reports_waiting 0\n",
             "sw_draining 0\n",
             "sw_store_open 1\n",
             "sw_store_connected{connection=\"writer\"} 1\n",
             "sw_cache_levels 1\n",
             "sw_cache_last_reload_timestamp_seconds ",
             "sw_build_info{version=\"",
             "process_resident_memory_bytes ",
             "process_open_fds ",
             "process_cpu_seconds_total ",
             "process_start_time_seconds ",
         }) {
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
    }
    // This connection at least; earlier ones may not have been seen closing yet.
    const std::size_t open = metrics.body.find("\nsw_connections_open ");
    ASSERT_NE(open, std::string::npos);
    EXPECT_GE(std::atoi(metrics.body.c_str() + open + 21), 1);
    // Every line is a comment or "name{labels} value".
    std::size_t at = 0;
    while (at < metrics.body.size()) {
        const std::size_t end = metrics.body.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = metrics.body.substr(at, end - at);
        EXPECT_TRUE(line.rfind("# ", 0) == 0 || line.rfind("sw_", 0) == 0 || line.rfind("process_", 0) == 0)
            << line;
        if (line[0] != '#') {
            EXPECT_NE(line.find(' '), std::string::npos) << line;
        }
        at = end + 1;
    }

    // The format as Prometheus's own checker reads it, where it is installed.
    if (std::system("command -v promtool > /dev/null 2>&1") == 0) {
        const std::string file = folder.Path() + "/metrics.txt";
        std::ofstream(file) << metrics.body;
        const std::string report = folder.Path() + "/promtool.txt";
        const int status =
            std::system(("promtool check metrics < " + file + " > " + report + " 2>&1").c_str());
        std::ifstream in(report);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << said;
    }
}

} // namespace
