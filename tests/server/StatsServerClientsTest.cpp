// One server among clients that are not all players: a second server on the
// same port, one client holding every connection, an IPv6 client rotating
// inside its /64, broken line ends, and the start-up's own choices.
#include "HttpTestClient.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const std::string kFetch = "/pictures/get_params.php";
const std::string kReport = "/pictures/set_params.php";
constexpr const char* kHog = "127.0.0.2"; // another client, on the same loopback

// Each server has a database file of its own, so the refusal can only be about the port.
TEST(StatsServerPort, APortAlreadyServedIsRefusedUnlessHandedOver) {
    TempFolder folder;
    StatsServerProcess first;
    ASSERT_TRUE(first.Start({"--db", folder.Path() + "/a.sqlite"})) << first.Stderr();
    const std::string port = std::to_string(first.Port());

    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", port, "--db", folder.Path() + "/b.sqlite"}, err), 1);
    EXPECT_NE(err.find("already served"), std::string::npos) << err;
    EXPECT_NE(err.find("--handover"), std::string::npos) << err;

    StatsServerProcess next;
    ASSERT_TRUE(next.Start({"--port", port, "--db", folder.Path() + "/b.sqlite", "--handover"}))
        << next.Stderr();
    EXPECT_EQ(next.Port(), first.Port());
    // For a moment both servers hold the port. Once the first has exited, an answer there can only
    // come from the second.
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    EXPECT_EQ(HttpTestClient::PostOnce(next.Port(), kFetch, "pack=1&level=1").status, 200);
}

// The cap per address, 100, is above the 40 connections allowed in all, so it cannot be what keeps
// the hog in check here.
TEST(StatsServerConnections, OneClientHoldingTheLimitDoesNotHoldOthersOut) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(
        server.Start({"--db", folder.Path() + "/s.sqlite", "--max-connections", "40",
                      "--max-connections-per-address", "100", "--read-timeout", "30", "--threads", "2"}))
        << server.Stderr();
    // Half kept alive and idle after an answer, half with a request begun and never finished.
    std::vector<std::unique_ptr<HttpTestClient>> hog;
    // Twenty turns of two connections make 40, the whole limit.
    for (int i = 0; i < 20; ++i) {
        hog.push_back(std::make_unique<HttpTestClient>(server.Port(), kHog));
        ASSERT_EQ(hog.back()->Post(kFetch, "pack=1&level=1").status, 200);
        hog.push_back(std::make_unique<HttpTestClient>(server.Port(), kHog));
        ASSERT_TRUE(hog.back()->Send("P"));
    }
    // The wait is far below the read timeout of 30 seconds, so that timeout cannot have freed the
    // unfinished requests' places by the time others ask.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    int answered = 0;
    for (int i = 0; i < 20; ++i)
        if (HttpTestClient::PostOnce(server.Port(), kFetch, "pack=1&level=1").status == 200) ++answered;
    EXPECT_EQ(answered, 20);
}

TEST(StatsServerConnections, OneAddressIsCappedAndOthersStillGetIn) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--max-connections-per-address", "5"}))
        << server.Stderr();
    std::vector<std::unique_ptr<HttpTestClient>> held;
    // Each connection is answered before the next is opened, so all five are known to be counted
    // when the sixth arrives.
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<HttpTestClient>(server.Port(), kHog));
        ASSERT_EQ(held.back()->Post(kFetch, "pack=1&level=1").status, 200);
    }
    HttpTestClient sixth(server.Port(), kHog);
    // Nothing was sent on this connection: the refusal comes for connecting, before any request.
    EXPECT_EQ(sixth.Read().status, 503);
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, "pack=1&level=1").status, 200);
    // A place given back is free again.
    held.pop_back();
    // The server learns of the closed connection in its own time, so the hog tries again, up to 50
    // times with 20 ms between, about a second in all. Each refused client is closed before the
    // next try.
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        HttpTestClient again(server.Port(), kHog);
        status = again.Post(kFetch, "pack=1&level=1").status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

// Through the trusted proxy, each report names its player in X-Real-IP.
int ReportAs(int port, const std::string& player) {
    // The status is 200 for a counted report and 429 for one over the limit. The length is taken
    // from the body, so the form can change without breaking the request.
    HttpTestClient client(port);
    const std::string body = "pack=1&level=1&percent=50";
    client.Send("POST " + kReport + " HTTP/1.1\r\nHost: x\r\nX-Real-IP: " + player +
                "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    return client.Read().status;
}

TEST(StatsServerReportLimit, AnIpv6SlashSixtyFourIsLimitedAsOneAddressAndTheLogNamesThePlayer) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start(
        {"--db", folder.Path() + "/s.sqlite", "--report-rate", "1", "--trusted-proxy", "127.0.0.1"}))
        << server.Stderr();
    struct Case {
        const char* name;
        std::string (*player)(int i);
        int minRefused;
    };
    // Forty reports a case at one a second: at least 30 refused means that no more than 10 got
    // through, burst and refills together. The first case varies only the last part of the
    // address, ::1 to ::40, within one /64. The last changes the third group, 10 to 49, so each
    // report comes from another /64, and none of these is the /64 of the first case.
    const Case cases[] = {
        {"one /64, rotating", [](int i) { return "2001:db8:1:2::" + std::to_string(i + 1); }, 30},
        {"one IPv4 address", [](int) { return std::string("198.51.100.7"); }, 30},
        {"a /64 each", [](int i) { return "2001:db8:" + std::to_string(i + 10) + "::1"; }, 0},
    };
    for (const Case& c : cases) {
        int refused = 0;
        for (int i = 0; i < 40; ++i)
            if (ReportAs(server.Port(), c.player(i)) == 429) ++refused;
        EXPECT_GE(refused, c.minRefused) << c.name;
        // At least 0 refused holds for any result, so the case with separate networks needs this
        // exact check.
        if (c.minRefused == 0) {
            EXPECT_EQ(refused, 0) << c.name;
        }
    }
    const std::string log = server.Stderr();
    EXPECT_NE(log.find("status=429 peer=2001:db8:1:2::"), std::string::npos) << log;
}

TEST(StatsServerRequests, BareLineFeedsAreRefusedAtOnce) {
    TempFolder folder;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite"})) << server.Stderr();
    // The second request breaks off after one bare line feed, with no blank line to end its
    // headers. A server waiting for the end of the headers would not answer it, and the time limit
    // below would show that.
    for (const std::string bytes : {"GET /livez HTTP/1.1\nHost: x\n\n", "GET /livez HTTP/1.1\r\nHost: x\n"}) {
        HttpTestClient client(server.Port());
        const auto started = std::chrono::steady_clock::now();
        client.Send(bytes);
        EXPECT_EQ(client.Read().status, 400) << bytes;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << bytes;
    }
}

TEST(StatsServerStart, ThreadsFollowTheAffinityMask) {
    TempFolder folder;
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first CPU this thread may use, as CPU 0 may be outside the mask: with 2 and 3
    // allowed, it picks 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    StatsServerProcess server; // forked from this thread: it inherits the mask
    const bool started = server.Start({"--db", folder.Path() + "/s.sqlite"}, false);
    // The mask is put back before the assertion, which may leave the test; otherwise later tests
    // in this process would stay on one CPU.
    sched_setaffinity(0, sizeof saved, &saved);
    ASSERT_TRUE(started) << server.Stderr();
    // The comma and space before the 1 keep a count such as 11 from matching.
    EXPECT_NE(server.StartupLine().find(", 1 threads)"), std::string::npos) << server.StartupLine();
}

TEST(StatsServerStart, APackListThatCannotBeReadSaysWhy) {
    TempFolder folder;
    // A folder needs a case of its own: on Linux it exists and can be opened for reading, and only
    // the read itself fails.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.Path() + "/missing.json", "No such file or directory"},
        {folder.Path(), "it is a folder"},
    };
    for (const auto& c : cases) {
        std::string err;
        // Port 0 lets the system choose a free port, so a port in use cannot be the reason for the
        // exit status of 1.
        EXPECT_EQ(StatsServerProcess::RunToExit(
                      {"--port", "0", "--db", folder.Path() + "/s.sqlite", "--packs", c.path}, err),
                  1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

} // namespace
