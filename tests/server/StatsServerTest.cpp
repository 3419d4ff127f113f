// The statistics protocol against the real server: replies, validation,
// framing, timeouts and options.
#include "HttpTestClient.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

// A POST to kReport adds one percentage to a pack and level, and a POST to kFetch returns the
// average and the number of reports. Both are plain paths, so a test can append a query string or
// build a raw request line from them.
const std::string kFetch = "/pictures/get_params.php";
const std::string kReport = "/pictures/set_params.php";

// Gives each test its own server process on a fresh SQLite file. Members are destroyed in reverse
// order, so folder must stay declared before server: the process object then goes first, while the
// folder that holds its database still exists.
class StatsServerTest : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(server.Start({"--db", DbPath()})) << server.Stderr(); }

    std::string DbPath() const { return folder.Path() + "/stats.sqlite"; }

    // Stops the server before starting the next one, because two servers cannot have the same file
    // open. Connections made earlier belong to the old process, so open new clients afterwards and
    // ask for the port again. A failed ASSERT leaves only this helper; the calling test goes on.
    void Restart() {
        ASSERT_EQ(server.Stop(SIGTERM), 0) << server.Stderr();
        ASSERT_TRUE(server.Start({"--db", DbPath()})) << server.Stderr();
    }

    // Returns the reply body as raw text, so callers compare the exact JSON, down to the digits of
    // the average. A status other than 200 is recorded as a failure, but the body is still
    // returned.
    std::string Fetch(int pack, int level) {
        const auto r = HttpTestClient::PostOnce(
            server.Port(), kFetch, "pack=" + std::to_string(pack) + "&level=" + std::to_string(level));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }

    // The leading :: is needed: without it the name would resolve to this member, which takes no
    // port. The result is the HTTP status.
    int Report(int pack, int level, int percent) { return ::Report(server.Port(), pack, level, percent); }

    TempFolder folder;
    StatsServerProcess server;
};

TEST_F(StatsServerTest, ReportsAverageIntoTheFetchReplyAndSurviveARestart) {
    EXPECT_EQ(Fetch(101, 3), R"({"percent":0,"people":0})");
    EXPECT_EQ(Report(101, 3, 47), 200);
    EXPECT_EQ(Report(101, 3, 50), 200);
    EXPECT_EQ(Report(101, 3, 0), 200);
    EXPECT_EQ(Report(101, 4, 100), 200);
    // (47 + 50 + 0) / 3 = 32.33..., printed with all the digits of the double. The report of 0
    // counts as a person, and level 4 of the same pack stays out of the average.
    EXPECT_EQ(Fetch(101, 3), R"({"percent":32.333333333333336,"people":3})");
    EXPECT_EQ(Fetch(101, 4), R"({"percent":100,"people":1})");
    EXPECT_EQ(Fetch(3, 1), R"({"percent":0,"people":0})");

    // The same replies from a new process show that the sums came from the file and not from the
    // old server's memory.
    Restart();
    EXPECT_EQ(Fetch(101, 3), R"({"percent":32.333333333333336,"people":3})");
    EXPECT_EQ(Fetch(101, 4), R"({"percent":100,"people":1})");
}

TEST_F(StatsServerTest, TheExtremesOfEveryRangeAreAccepted) {
    // 2147483647 is the largest signed 32-bit value. One more is among the bad requests below, so
    // the two tests together pin the limit from both sides.
    EXPECT_EQ(Report(2147483647, 2147483647, 100), 200);
    EXPECT_EQ(Report(1, 1, 0), 200);
    EXPECT_EQ(Fetch(2147483647, 2147483647), R"({"percent":100,"people":1})");
    // A level reported once with 0 has one person, unlike a level never reported, which answers
    // with people 0.
    EXPECT_EQ(Fetch(1, 1), R"({"percent":0,"people":1})");
}

struct BadRequest {
    const char* name;
    // A std::string rather than a C string, because the garbage case may contain zero bytes that
    // must be sent too.
    std::string bytes; // the whole request as sent
};

std::string Form(const std::string& path, const std::string& body,
                 const std::string& type = "application/x-www-form-urlencoded") {
    return HttpTestClient::FormRequest(path, body, type);
}

// Builds requests that must each be refused with 400, many of them one change away from the valid
// body pack=5&level=5&percent=40. That body is 25 bytes, hence Content-Length 25 and the chunk
// size 19 in hexadecimal. Conflicting lengths come in both orders, so a server that simply took
// the first or the last one would be caught. In a form body + means a space, which is why "40+" is
// the case with a space after the digits.
std::vector<BadRequest> BadRequests() {
    // The fixed seed makes the garbage the same on every run, so a failure can be repeated. The
    // blank line appended to it below gives the server an end of headers to react to.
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
        {"two lengths, the shorter first",
         "POST " + kReport +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 25\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\n\r\npack=5&level=5&percent=40"},
        {"two equal lengths",
         "POST " + kReport +
             " HTTP/1.1\r\nHost: x\r\nContent-Length: 25\r\nContent-Length: 25\r\n"
             "Content-Type: application/x-www-form-urlencoded\r\n\r\npack=5&level=5&percent=40"},
        {"2 MB body", Form(kReport, "pack=5&level=5&percent=40&pad=" + std::string(2 * 1024 * 1024, 'a'))},
        {"garbage bytes", garbage + "\r\n\r\n"},
        {"not http", "HELLO\r\n\r\n"},
    };
}

TEST_F(StatsServerTest, BadRequestsGet400AndChangeNothing) {
    // One known report to compare against. If a bad request with 40 percent were stored for this
    // level, the final fetch would say 25 and two people instead of 10 and one.
    ASSERT_EQ(Report(5, 5, 10), 200);
    for (const BadRequest& bad : BadRequests()) {
        SCOPED_TRACE(bad.name);
        // A fresh connection for each case, so that bytes left over from one malformed request
        // cannot be taken for the start of the next.
        HttpTestClient client(server.Port());
        client.Send(bad.bytes);
        const auto response = client.Read();
        EXPECT_EQ(response.status, 400);
        // rfind with position 0 can match only at the start, so this asks whether the body begins
        // with an error object.
        EXPECT_EQ(response.body.rfind("{\"error\":\"", 0), 0u) << response.body;
    }
    // The fetch reads memory; a restart shows what the file really holds.
    Restart();
    EXPECT_EQ(Fetch(5, 5), R"({"percent":10,"people":1})");
    // Level 6 is the second value in the duplicate field case; a parser that let the last value
    // win would have stored it here.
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
    // Swaps the fields and pads the pack with zeros; it must find the report just made for pack 3,
    // level 1.
    EXPECT_EQ(HttpTestClient::PostOnce(server.Port(), kFetch, "level=1&pack=003").body,
              R"({"percent":30,"people":1})");
}

TEST_F(StatsServerTest, WrongMethodAndUnknownPathAreRefused) {
    HttpTestClient client(server.Port());
    // A known path with the wrong method gives 405, an unknown path 404. All three requests go
    // over this one client, which is what shows that a refusal does not end the connection.
    client.Send("GET " + kFetch + "?pack=1&level=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Read().status, 405);
    EXPECT_EQ(client.Post("/pictures/other.php", "pack=1&level=1").status, 404);
    // Both answers kept the connection usable.
    EXPECT_EQ(client.Post(kFetch, "pack=1&level=1").status, 200);
}

TEST_F(StatsServerTest, RequestsSplitAnywhereOrPipelinedAreAnsweredInOrder) {
    HttpTestClient client(server.Port());
    const std::string report = Form(kReport, "pack=9&level=2&percent=60");
    // Sending single bytes with a short pause makes the server see the request in many pieces,
    // with breaks inside the request line, the headers and the body. It must keep what it has and
    // answer once the last byte is there.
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
    // 60 from the split request and 40 from the pipelined one average 50. A fetch answered before
    // the commit would say 60 and one person.
    EXPECT_EQ(client.Read().body, R"({"percent":50,"people":2})");
    EXPECT_EQ(client.Read().body, R"({"percent":0,"people":0})");
}

TEST_F(StatsServerTest, AClientThatReadsLateStillGetsEveryPipelinedAnswer) {
    // Far more replies than the server queues for one connection: it must
    // pause that connection, not drop or reorder anything.
    constexpr int kRequests = 3000;
    // Only level 1 gets a report, and the requests alternate between levels 1 and 2. Neighbouring
    // replies therefore differ, and a lost or swapped one shows up at once.
    ASSERT_EQ(Report(8, 1, 80), 200);
    HttpTestClient client(server.Port());
    std::string all;
    for (int i = 0; i < kRequests; ++i)
        all += Form(kFetch, "pack=8&level=" + std::to_string(1 + i % 2));
    // Sending needs its own thread: nobody reads during the pause below, so once the buffers fill
    // up Send may block until the loop starts reading. On one thread that could wait forever.
    std::thread sender([&] { client.Send(all); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto r = client.Read();
        const char* expected = i % 2 == 0 ? R"({"percent":80,"people":1})" : R"({"percent":0,"people":0})";
        // Stops at the first wrong reply, so answered is the length of the correct run and a fault
        // gives one failure instead of thousands.
        if (r.status != 200 || r.body != expected) break;
        ++answered;
    }
    // Must come before the test returns, since destroying a thread that is still joinable ends the
    // whole program. For the same reason no ASSERT stands between the start of the thread and this
    // line.
    sender.join();
    EXPECT_EQ(answered, kRequests);
}

TEST_F(StatsServerTest, AnAbandonedRequestTimesOutWithoutStallingOthers) {
    // Restarts by hand instead of through Restart, which would not pass the short timeout and the
    // single thread.
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    ASSERT_TRUE(server.Start({"--db", DbPath(), "--read-timeout", "1", "--threads", "1"})) << server.Stderr();

    HttpTestClient slow(server.Port());
    // The last header line is sent but not the blank line after it, so the headers never end and
    // the server can only wait for more.
    ASSERT_TRUE(slow.Send("POST " + kReport + " HTTP/1.1\r\nHost: x\r\nContent-Length: 25\r\n"));
    // One thread serves both: the half-sent request must not block this one.
    EXPECT_EQ(Report(4, 4, 44), 200);
    // The 408 is read only after the other client was served; then the server must also close the
    // connection, as the rest of the request could still arrive on it.
    const auto response = slow.Read();
    EXPECT_EQ(response.status, 408);
    EXPECT_TRUE(slow.PeerClosed());
    EXPECT_EQ(Fetch(4, 4), R"({"percent":44,"people":1})");
}

TEST_F(StatsServerTest, ASecondServerCannotOpenTheSameFile) {
    std::string err;
    // Port 0 lets the system pick a free port, so the exit status 1 cannot come from a port clash
    // with the running server. The report afterwards shows that the first server still works on
    // its file.
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", DbPath()}, err), 1);
    EXPECT_NE(err.find("in use by another server"), std::string::npos) << err;
    EXPECT_EQ(Report(1, 1, 1), 200);
}

// Each thread by its name, with its nice value, from /proc.
std::multimap<std::string, int> ThreadsOf(pid_t pid) {
    // A multimap, because several threads share the name sw-loop.
    std::multimap<std::string, int> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name stands in parentheses and may itself contain spaces or parentheses, so its end
        // is the last ')' and not the first. The fields are split only after it.
        const auto open = stat.find('('), close = stat.rfind(')');
        // A thread may end between the listing and the read, which leaves no usable text; it is
        // skipped.
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        // The loop body is empty on purpose: each pass overwrites field, which ends up holding the
        // 17th value.
        for (int i = 0; i < 17 && rest >> field; ++i) {
        } // the 17th after the name is the nice value
        threads.emplace(stat.substr(open + 1, close - open - 1), std::stoi(field));
    }
    return threads;
}

TEST_F(StatsServerTest, ThreadsAreNamedAndOnlyTheWriterRunsAboveTheLoops) {
    ASSERT_EQ(Report(1, 1, 40), 200);
    // Each thread names itself as it starts, which a loaded machine may delay.
    auto threads = ThreadsOf(server.Pid());
    // Polls up to 100 times, 20 ms apart, so about two seconds at most. If the threads are still
    // not there, the asserts below report it.
    for (int i = 0; i < 100 && (threads.count("sw-loop") < 4 || threads.count("sw-checkpoint") < 1); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        threads = ThreadsOf(server.Pid());
    }
    ASSERT_EQ(threads.count("sw-loop"), 4u);
    ASSERT_EQ(threads.count("sw-writer"), 1u);
    ASSERT_EQ(threads.count("sw-checkpoint"), 1u);
    // Any one loop thread can serve as the reference, because the check below holds the other
    // loops and the checkpoint thread to the same value.
    const int loops = threads.find("sw-loop")->second;
    for (const auto& [name, nice] : threads) {
        if (name != "sw-writer") {
            EXPECT_EQ(nice, loops) << name;
        }
    }
    const int writer = threads.find("sw-writer")->second;
    // Raised where the process may; else it says so and runs as the loops do.
    const bool refused = server.Stderr().find("runs at the loops' priority") != std::string::npos;
    // A lower nice value means a higher priority: with loops at 0 the writer must be at -10, or at
    // 0 when the server logged that it could not raise it.
    EXPECT_EQ(writer, refused ? loops : loops - 10);
}

// Status 2 is for a command line that cannot be understood; failures while starting, such as a
// file in use, give 1. Counting newlines checks that the message is exactly one complete line.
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

TEST(StatsServerOptions, HelpListsEveryOptionAndExits0) {
    TempFolder folder;
    const std::string out = folder.Path() + "/help.txt";
    // RunToExit keeps only stderr; the help goes to stdout.
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit({"--help"}, err), 0);
    EXPECT_TRUE(err.empty()) << err;
    const std::string command = std::string(SW_STATS_BINARY) + " --help > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    const std::string help((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last entry is not an option but a text that the help must contain as well.
    for (const char* option : {"--bind", "--port", "--db", "--web", "--packs", "--report-rate",
                               "--trusted-proxy", "--threads", "--read-timeout", "--write-timeout",
                               "--idle-timeout", "--max-connections", "--sync", "Exit status"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(StatsServerOptions, AnAddressThatCannotBeBoundFailsToStart) {
    TempFolder folder;
    std::string err;
    // The option is well formed but its value is no address, so this counts as a failure to start
    // with status 1, and the message must name the option at fault.
    EXPECT_EQ(
        StatsServerProcess::RunToExit({"--bind", "not-an-address", "--db", folder.Path() + "/s.sqlite"}, err),
        1);
    EXPECT_NE(err.find("--bind"), std::string::npos) << err;
}

// Serves a small site folder that SetUp fills before the server starts. Files holding the word
// "secret" lie outside the site, behind a symbolic link and under a hidden name, so a test can
// search a reply for that word to see whether something leaked.
class StatsServerWebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        site = folder.Path() + "/site";
        std::filesystem::create_directories(site + "/img");
        // Each stream is a temporary that is closed at the end of its statement, so the contents
        // are on file before the server starts.
        std::ofstream(site + "/index.html") << "<h1>Scratchword</h1>";
        std::ofstream(site + "/img/a.png") << "PNGDATA";
        std::ofstream(site + "/.hidden") << "secret";
        std::ofstream(folder.Path() + "/secret.txt") << "secret";
        std::filesystem::create_symlink(folder.Path() + "/secret.txt", site + "/link.txt");
        // The browser build's output: a hashed script with both compressed
        // siblings, and a page with a gzip one (stand-in bytes: the server
        // never decodes them).
        std::ofstream(site + "/app.3f2a9c01b4de.js") << "console.log('plain');";
        std::ofstream(site + "/app.3f2a9c01b4de.js.br") << "BROTLI";
        std::ofstream(site + "/app.3f2a9c01b4de.js.gz") << "GZIP";
        std::ofstream(site + "/index.html.gz") << "GZ-INDEX";
        // Nothing ever writes to this pipe, so a plain blocking open for reading would hang on it.
        ASSERT_EQ(mkfifo((site + "/pipe.txt").c_str(), 0600), 0);
        ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--web", site})) << server.Stderr();
    }

    // Sends the target exactly as given, without tidying up dots or escapes, which the path tests
    // depend on. Extra headers must each end with their own CRLF. A HEAD reply announces a length
    // but carries no body, so Read is told not to expect one.
    HttpTestClient::Response Get(const std::string& target, const std::string& headers = "",
                                 const std::string& method = "GET") {
        HttpTestClient client(server.Port());
        client.Send(method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
        return client.Read(method == "HEAD");
    }

    // Finds a header by its exact spelling, case included, and returns an empty string when it is
    // absent. The CRLF in front keeps a name from matching in the middle of another line.
    static std::string Header(const HttpTestClient::Response& r, const std::string& name) {
        const std::size_t at = r.headers.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "";
        // Skips the CRLF, the name, and the colon with its space: 2 + 2 characters besides the
        // name.
        const std::size_t from = at + 4 + name.size();
        return r.headers.substr(from, r.headers.find("\r\n", from) - from);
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
    // The query string plays no part in finding the file.
    r = Get("/img/a.png?v=2");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.headers.find("Content-Type: image/png"), std::string::npos);
    EXPECT_EQ(r.body, "PNGDATA");
}

TEST_F(StatsServerWebTest, APrecompressedSiblingIsSentWhenTheClientAcceptsIt) {
    struct Case {
        const char* acceptEncoding;
        const char* body;
        const char* encoding;
    };
    // When both encodings are accepted, br wins over gzip; q=0 rules an encoding out in either
    // spelling, and * admits br. The empty entry sends no Accept-Encoding header at all, which
    // must give the plain file.
    for (const Case c :
         {Case{"gzip, deflate, br", "BROTLI", "br"}, Case{"gzip", "GZIP", "gzip"},
          Case{"br;q=0, gzip;q=0.5", "GZIP", "gzip"}, Case{"identity", "console.log('plain');", ""},
          Case{"*", "BROTLI", "br"}, Case{"br;q=0.0, gzip;q=0", "console.log('plain');", ""},
          Case{"", "console.log('plain');", ""}}) {
        SCOPED_TRACE(c.acceptEncoding);
        const auto r =
            Get("/app.3f2a9c01b4de.js",
                *c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(Header(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(Header(r, "Content-Type"), "text/javascript; charset=utf-8");
        // Expected on the plain reply too, since a shared cache must not hand one client's
        // encoding to another.
        EXPECT_EQ(Header(r, "Vary"), "Accept-Encoding");
        EXPECT_EQ(Header(r, "Cache-Control"), "public, max-age=31536000, immutable");
    }
    // HEAD: the same headers, no body.
    const auto head = Get("/app.3f2a9c01b4de.js", "Accept-Encoding: br\r\n", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(Header(head, "Content-Encoding"), "br");
    // The length is that of the compressed sibling, whose content BROTLI is 6 bytes, and not that
    // of the plain script.
    EXPECT_EQ(Header(head, "Content-Length"), "6");
    // A file without siblings does not vary.
    EXPECT_EQ(Header(Get("/img/a.png", "Accept-Encoding: br\r\n"), "Vary"), "");
}

TEST_F(StatsServerWebTest, UnhashedNamesAreRevalidatedWithTheirETag) {
    const auto first = Get("/");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(Header(first, "Cache-Control"), "no-cache");
    const std::string tag = Header(first, "ETag");
    ASSERT_FALSE(tag.empty());
    const auto again = Get("/", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(Header(again, "ETag"), tag);
    // The header may list several tags, and If-None-Match compares weakly, so the W/ prefix does
    // not prevent the match.
    EXPECT_EQ(Get("/", "If-None-Match: \"other\", W/" + tag + "\r\n").status, 304);
    EXPECT_EQ(Get("/", "If-None-Match: \"other\"\r\n").status, 200);

    // The compressed page is other bytes, so another tag: the plain one does not match it.
    const auto gz = Get("/index.html", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(gz.body, "GZ-INDEX");
    EXPECT_NE(Header(gz, "ETag"), tag);
    EXPECT_EQ(Get("/index.html", "Accept-Encoding: gzip\r\nIf-None-Match: " + tag + "\r\n").status, 200);

    // A changed file has a new tag.
    std::ofstream(site + "/index.html") << "<h1>Scratchword 2</h1>";
    const auto changed = Get("/", "If-None-Match: " + tag + "\r\n");
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, "<h1>Scratchword 2</h1>");
}

TEST_F(StatsServerWebTest, AFifoIsNotServedAndDoesNotStallTheServer) {
    // The pipe sits inside the site folder and has an ordinary name, so only its file type can be
    // the reason for the 404.
    EXPECT_EQ(Get("/pipe.txt").status, 404);
    EXPECT_EQ(Get("/").status, 200);
}

TEST(StatsServerWebFiles, ALargeFileIsStreamedToSlowReadersWithoutBeingHeldInMemory) {
    TempFolder folder;
    const std::string site = folder.Path() + "/site";
    std::filesystem::create_directories(site);
    // Large enough that a few copies held in memory would stand out against the 64 MiB allowed
    // below.
    constexpr std::size_t kSize = 16 * 1024 * 1024;
    std::string content(kSize, '\0');
    // The i / 4096 term shifts the pattern at each block: a block starts (4096 * 7 + 1) % 26 = 21
    // letters after the one before, so block 0 begins with 'a' and block 1 with 'v'. Neighbouring
    // blocks that were swapped, dropped or sent twice therefore change the content.
    for (std::size_t i = 0; i < kSize; ++i)
        content[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    std::ofstream(site + "/big.data", std::ios::binary) << content;
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", folder.Path() + "/s.sqlite", "--web", site, "--write-timeout", "2"}))
        << server.Stderr();
    // Taken before any client connects, so the difference covers what the readers cost.
    const long before = server.ResidentKiB();

    // Readers that ask and then read nothing: the server keeps no copy for them.
    std::vector<std::unique_ptr<HttpTestClient>> stalled;
    for (int i = 0; i < 30; ++i) {
        // The vector keeps these clients alive, and their connections open, until the test ends.
        stalled.push_back(std::make_unique<HttpTestClient>(server.Port()));
        stalled.back()->Send("GET /big.data HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // One reader that takes its time still gets every byte.
    HttpTestClient slow(server.Port());
    slow.Send("GET /big.data HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string got = slow.ReadSlowly(30, 1);
    const long during = server.ResidentKiB();
    const std::size_t bodyAt = got.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    EXPECT_NE(got.find("Content-Length: " + std::to_string(kSize)), std::string::npos);
    EXPECT_EQ(got.size() - bodyAt - 4, kSize);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 16 MiB of text.
    EXPECT_TRUE(got.compare(bodyAt + 4, kSize, content) == 0);
    // 30 copies would be 480 MiB; allow the server's own growth.
    EXPECT_LT(during - before, 64 * 1024) << before << " KiB before, " << during << " KiB during";

    // A stalled reader is cut once its reply has made no progress for the write timeout.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Three seconds exceed the write timeout of two, so what is left to read is only what was
    // already on its way, less than the whole file.
    const std::string partial = stalled.front()->ReadSlowly(10, 0);
    EXPECT_LT(partial.size(), kSize);
}

TEST_F(StatsServerWebTest, NothingOutsideTheFolderCanBeReached) {
    // The targets try plain and escaped dots, escaped slashes, a hidden file, a link that leads
    // out of the site, and a zero byte that would cut a C string off after index.html. The missing
    // file shows the ordinary refusal beside them.
    for (const std::string target :
         {"/../secret.txt", "/img/../../secret.txt", "/%2e%2e/secret.txt", "/img/%2E%2E/%2e%2e/secret.txt",
          "/.hidden", "/link.txt", "/img%2f..%2f..%2fsecret.txt", "/index.html%00.png", "/missing"}) {
        SCOPED_TRACE(target);
        const auto r = Get(target);
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        // Also fails if an error reply repeats the requested path, as several targets contain the
        // word themselves.
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
}

} // namespace
