// The statistics protocol against the real server: replies, validation,
// framing, timeouts and options.
#include "HttpTestClient.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace {

const std::string kFetch = "/pictures/get_params.php";
const std::string kReport = "/pictures/set_params.php";

class StatsServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.Start({"--db", DbPath()})) << server.Stderr(); }

    std::string DbPath() const { return folder.Path() + "/stats.sqlite"; }

    void Restart() {
        ASSERT_EQ(server.Stop(SIGTERM), 0) << server.Stderr();
        ASSERT_TRUE(server.Start({"--db", DbPath()})) << server.Stderr();
    }

    std::string Fetch(int pack, int level) {
        const auto r = HttpTestClient::PostOnce(
            server.Port(), kFetch, "pack=" + std::to_string(pack) + "&level=" + std::to_string(level));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }

    int Report(int pack, int level, int percent) {
        return HttpTestClient::PostOnce(server.Port(), kReport,
                                        "pack=" + std::to_string(pack) + "&level=" + std::to_string(level) +
                                            "&percent=" + std::to_string(percent))
            .status;
    }

    TempFolder folder;
    StatsServerProcess server;
};

TEST_F(StatsServerTest, ReportsAverageIntoTheFetchReplyAndSurviveARestart) {
    EXPECT_EQ(Fetch(101, 3), R"({"percent":0,"people":0})");
    EXPECT_EQ(Report(101, 3, 47), 200);
    EXPECT_EQ(Report(101, 3, 50), 200);
    EXPECT_EQ(Report(101, 3, 0), 200);
    EXPECT_EQ(Report(101, 4, 100), 200);
    EXPECT_EQ(Fetch(101, 3), R"({"percent":32.333333333333336,"people":3})");
    EXPECT_EQ(Fetch(101, 4), R"({"percent":100,"people":1})");
    EXPECT_EQ(Fetch(3, 1), R"({"percent":0,"people":0})");

    Restart();
    EXPECT_EQ(Fetch(101, 3), R"({"percent":32.333333333333336,"people":3})");
    EXPECT_EQ(Fetch(101, 4), R"({"percent":100,"people":1})");
}

TEST_F(StatsServerTest, TheExtremesOfEveryRangeAreAccepted) {
    EXPECT_EQ(Report(2147483647, 2147483647, 100), 200);
    EXPECT_EQ(Report(1, 1, 0), 200);
    EXPECT_EQ(Fetch(2147483647, 2147483647), R"({"percent":100,"people":1})");
    EXPECT_EQ(Fetch(1, 1), R"({"percent":0,"people":1})");
}

struct BadRequest {
    const char* name;
    std::string bytes; // the whole request as sent
};

std::string Form(const std::string& path, const std::string& body,
                 const std::string& type = "application/x-www-form-urlencoded") {
    return HttpTestClient::FormRequest(path, body, type);
}

std::vector<BadRequest> BadRequests() {
    std::mt19937 random(7);
    std::string garbage(600, '\0');
    for (char& c : garbage)
        c = static_cast<char>(random());
    return {
        {"missing level", Form(kReport, "pack=5&percent=40")},
        {"missing percent", Form(kReport, "pack=5&level=5")},
        {"empty body", Form(kReport, "")},
        {"negative pack", Form(kReport, "pack=-1&level=5&percent=40")},
        {"zero pack", Form(kReport, "pack=0&level=5&percent=40")},
        {"pack beyond 32 bits", Form(kReport, "pack=2147483648&level=5&percent=40")},
        {"plus sign", Form(kReport, "pack=+5&level=5&percent=40")},
        {"percent 101", Form(kReport, "pack=5&level=5&percent=101")},
        {"percent -0", Form(kReport, "pack=5&level=5&percent=-0")},
        {"fractional percent", Form(kReport, "pack=5&level=5&percent=4.5")},
        {"junk after digits", Form(kReport, "pack=5&level=3abc&percent=40")},
        {"space after digits", Form(kReport, "pack=5&level=5&percent=40+")},
        {"escaped junk", Form(kReport, "pack=5&level=5%00&percent=40")},
        {"broken escape", Form(kReport, "pack=5&level=5&percent=4%")},
        {"unknown field", Form(kReport, "pack=5&level=5&percent=40&user=1")},
        {"duplicate field", Form(kReport, "pack=5&level=5&level=6&percent=40")},
        {"field without value", Form(kReport, "pack=5&level&percent=40")},
        {"trailing ampersand", Form(kReport, "pack=5&level=5&percent=40&")},
        {"sql in a field", Form(kReport, "pack=5;DROP TABLE level_stats&level=5&percent=40")},
        {"sql in a name", Form(kReport, "pack=5&level=5&percent=40&x'%20OR%201=1--=1")},
        {"fields in the query", Form(kReport + "?pack=5&level=5&percent=40", "")},
        {"json body", Form(kReport, R"({"pack":5,"level":5,"percent":40})", "application/json")},
        {"no content type", "POST " + kReport +
                                " HTTP/1.1\r\nHost: x\r\nContent-Length: 25\r\n\r\n"
                                "pack=5&level=5&percent=40"},
        {"chunked body",
         "POST " + kReport +
             " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
             "Content-Type: "
             "application/x-www-form-urlencoded\r\n\r\n19\r\npack=5&level=5&percent=40\r\n0\r\n\r\n"},
        {"two lengths",
         "POST " + kReport +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 25\r\nContent-Length: 2\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\n\r\npack=5&level=5&percent=40"},
        {"2 MB body", Form(kReport, "pack=5&level=5&percent=40&pad=" + std::string(2 * 1024 * 1024, 'a'))},
        {"garbage bytes", garbage + "\r\n\r\n"},
        {"not http", "HELLO\r\n\r\n"},
    };
}

TEST_F(StatsServerTest, BadRequestsGet400AndChangeNothing) {
    ASSERT_EQ(Report(5, 5, 10), 200);
    for (const BadRequest& bad : BadRequests()) {
        SCOPED_TRACE(bad.name);
        HttpTestClient client(server.Port());
        client.Send(bad.bytes);
        const auto response = client.Read();
        EXPECT_EQ(response.status, 400);
        EXPECT_EQ(response.body.rfind("{\"error\":\"", 0), 0u) << response.body;
    }
    // The fetch reads memory; a restart shows what the file really holds.
    Restart();
    EXPECT_EQ(Fetch(5, 5), R"({"percent":10,"people":1})");
    EXPECT_EQ(Fetch(5, 6), R"({"percent":0,"people":0})");
}

TEST_F(StatsServerTest, FetchFieldsAreValidatedToo) {
    for (const std::string body :
         {"pack=3", "pack=3&level=0", "pack=3&level=1&percent=5", "level=1&pack=x"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, body).status, 400);
    }
    // Field order is free; leading zeros are still the same number.
    EXPECT_EQ(Report(3, 1, 30), 200);
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, "level=1&pack=003").body,
              R"({"percent":30,"people":1})");
}

TEST_F(StatsServerTest, WrongMethodAndUnknownPathAreRefused) {
    HttpTestClient client(server.Port());
    client.Send("GET " + kFetch + "?pack=1&level=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Read().status, 405);
    EXPECT_EQ(client.Post("/pictures/other.php", "pack=1&level=1").status, 404);
    // Both answers kept the connection usable.
    EXPECT_EQ(client.Post(kFetch, "pack=1&level=1").status, 200);
}

TEST_F(StatsServerTest, RequestsSplitAnywhereOrPipelinedAreAnsweredInOrder) {
    HttpTestClient client(server.Port());
    const std::string report = Form(kReport, "pack=9&level=2&percent=60");
    for (char c : report) {
        ASSERT_TRUE(client.Send(std::string(1, c)));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(client.Read().status, 200);

    // A report, then a fetch of the same level in the same packet: the fetch
    // must wait for the commit and see it.
    ASSERT_TRUE(client.Send(Form(kReport, "pack=9&level=2&percent=40") + Form(kFetch, "pack=9&level=2") +
                            Form(kFetch, "pack=9&level=3")));
    EXPECT_EQ(client.Read().body, R"({"ok":true})");
    EXPECT_EQ(client.Read().body, R"({"percent":50,"people":2})");
    EXPECT_EQ(client.Read().body, R"({"percent":0,"people":0})");
}

TEST_F(StatsServerTest, AClientThatReadsLateStillGetsEveryPipelinedAnswer) {
    // Far more replies than the server queues for one connection: it must
    // pause that connection, not drop or reorder anything.
    constexpr int kRequests = 3000;
    ASSERT_EQ(Report(8, 1, 80), 200);
    HttpTestClient client(server.Port());
    std::string all;
    for (int i = 0; i < kRequests; ++i)
        all += Form(kFetch, "pack=8&level=" + std::to_string(1 + i % 2));
    std::thread sender([&] { client.Send(all); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto r = client.Read();
        const char* expected = i % 2 == 0 ? R"({"percent":80,"people":1})" : R"({"percent":0,"people":0})";
        if (r.status != 200 || r.body != expected) break;
        ++answered;
    }
    sender.join();
    EXPECT_EQ(answered, kRequests);
}

TEST_F(StatsServerTest, AnAbandonedRequestTimesOutWithoutStallingOthers) {
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    ASSERT_TRUE(server.Start({"--db", DbPath(), "--read-timeout", "1", "--threads", "1"})) << server.Stderr();

    HttpTestClient slow(server.Port());
    ASSERT_TRUE(slow.Send("POST " + kReport + " HTTP/1.1\r\nHost: x\r\nContent-Length: 25\r\n"));
    // One thread serves both: the half-sent request must not block this one.
    EXPECT_EQ(Report(4, 4, 44), 200);
    const auto response = slow.Read();
    EXPECT_EQ(response.status, 408);
    EXPECT_TRUE(slow.PeerClosed());
    EXPECT_EQ(Fetch(4, 4), R"({"percent":44,"people":1})");
}

TEST_F(StatsServerTest, ASecondServerCannotOpenTheSameFile) {
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", DbPath()}, err), 1);
    EXPECT_NE(err.find("in use by another server"), std::string::npos) << err;
    EXPECT_EQ(Report(1, 1, 1), 200);
}

TEST(StatsServerOptions, ABadOptionPrintsOneLineAndExits2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--nope"},         {"--port"},   {"--port", "abc"}, {"--port", "70000"},      {"--port", "-1"},
        {"--threads", "0"}, {"--db", ""}, {"--sync", "off"}, {"--read-timeout", "1s"}, {"stray"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        std::string err;
        EXPECT_EQ(StatsServerProcess::RunToExit(args, err), 2);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(StatsServerOptions, AnAddressThatCannotBeBoundFailsToStart) {
    TempFolder folder;
    std::string err;
    EXPECT_EQ(
        StatsServerProcess::RunToExit({"--bind", "not-an-address", "--db", folder.Path() + "/s.sqlite"}, err),
        1);
    EXPECT_NE(err.find("--bind"), std::string::npos) << err;
}

class StatsServerWebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        site = folder.Path() + "/site";
        std::filesystem::create_directories(site + "/img");
        std::ofstream(site + "/index.html") << "<h1>Scratchword</h1>";
        std::ofstream(site + "/img/a.png") << "PNGDATA";
        std::ofstream(site + "/.hidden") << "secret";
        std::ofstream(folder.Path() + "/secret.txt") << "secret";
        std::filesystem::create_symlink(folder.Path() + "/secret.txt", site + "/link.txt");
        ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--web", site})) << server.Stderr();
    }

    HttpTestClient::Response Get(const std::string& target) {
        HttpTestClient client(server.Port());
        client.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        return client.Read();
    }

    TempFolder folder;
    std::string site;
    StatsServerProcess server;
};

TEST_F(StatsServerWebTest, ServesFilesWithTheirTypes) {
    auto r = Get("/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<h1>Scratchword</h1>");
    EXPECT_NE(r.headers.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    r = Get("/img/a.png?v=2");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.headers.find("Content-Type: image/png"), std::string::npos);
    EXPECT_EQ(r.body, "PNGDATA");
}

TEST_F(StatsServerWebTest, NothingOutsideTheFolderCanBeReached) {
    for (const std::string target :
         {"/../secret.txt", "/img/../../secret.txt", "/%2e%2e/secret.txt", "/img/%2E%2E/%2e%2e/secret.txt",
          "/.hidden", "/link.txt", "/img%2f..%2f..%2fsecret.txt", "/index.html%00.png", "/missing"}) {
        SCOPED_TRACE(target);
        const auto r = Get(target);
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
}

} // namespace
