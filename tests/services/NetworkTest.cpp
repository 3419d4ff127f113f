// The statistics client against a scripted loopback server (wire format, every failure path) and
// against the real statistics server.

#include "services/Network.h"

#include "services/ScriptedHttpServer.h"
#include "services/StatsServerProcess.h"
#include "support/EngineFixture.h"

#include <memory>

namespace sw {
namespace {

using test::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

// Fixture with one Network component on a child of the root, wired to its own HttpClient. What
// onReply delivers is kept in replies in order of arrival, so a test can check both the figures
// and how often the callback ran.
class NetworkTest : public test::EngineFixture {
  protected:
    NetworkTest() {
        network = &Root().AddChild("level").AddComponent<Network>();
        network->http = &http;
        network->onReply = [this](float percent, int people) { replies.push_back({percent, people}); };
    }
    void Use(ScriptedHttpServer& server) { network->baseUrl = server.Url(); }
    // Frames with the transfers polled before each, as the app runs them, until nothing is in flight.
    void RunUntilSettled() {
        // The bound turns a transfer that never ends into a failed assertion instead of a test
        // that hangs.
        for (int i = 0; i < 200 && network->Pending() > 0; ++i) {
            http.Settle(0.05);
            Step();
        }
        // A fatal assertion in a helper returns only from the helper, so the test body carries on
        // after a failure here; that is why tests check sizes before they index replies.
        ASSERT_EQ(network->Pending(), 0);
    }

    HttpClient http;
    Network* network = nullptr;
    std::vector<std::pair<float, int>> replies;
};

TEST_F(NetworkTest, FetchAndReportPostTheExactForms) {
    ScriptedHttpServer server([](const auto&) { return Reply{200, "{}"}; });
    Use(server);
    Start();
    // Four transfers are started without waiting between them, so they are in flight together.
    network->LoadPercent(3, 1);
    network->LoadPercent(101, 3);
    network->SendPercent(101, 3, 47);
    // A result of 0 is a real figure and must be posted as percent=0, not left out.
    network->SendPercent(20, 7, 0);
    RunUntilSettled();
    auto rs = server.Requests();
    ASSERT_EQ(rs.size(), 4u);
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& r : rs)
        got.push_back({r.path, r.body});
    // Requests sent side by side may reach the server in a different order from the calls, so the
    // list is sorted. Strings compare character by character: pack=101 comes before pack=3, and
    // before pack=20.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"/pictures/get_params.php", "pack=101&level=3"},
                       {"/pictures/get_params.php", "pack=3&level=1"},
                       {"/pictures/set_params.php", "pack=101&level=3&percent=47"},
                       {"/pictures/set_params.php", "pack=20&level=7&percent=0"},
                   }));
    for (auto& r : rs)
        EXPECT_EQ(r.method, "POST");
}

TEST_F(NetworkTest, RepliesAreReadByMemberName) {
    struct Case {
        std::string body;
        float percent;
        int people;
    };
    // A member that is missing or null reads as 0 and is no error. The order matters too: {} comes
    // right after a reply of 12 and 3, so its zeros show that old figures are overwritten, not
    // kept.
    const std::vector<Case> cases = {
        {R"({"percent":38.5,"people":1520})", 38.5f, 1520},
        {R"({"people":7})", 0, 7},                              // no figure: the level end shows none
        {R"({"people":3,"percent":12,"extra":[1,{}]})", 12, 3}, // other members ignored
        {R"({})", 0, 0},
        {R"({"percent":null,"people":null})", 0, 0},
    };
    // The script reads this string on the server's thread. It is changed only between fetches,
    // after the previous one has settled, so the two threads don't use it at once.
    std::string body;
    ScriptedHttpServer server([&](const auto&) { return Reply{200, body}; });
    Use(server);
    Start();
    for (const auto& c : cases) {
        body = c.body;
        replies.clear();
        network->LoadPercent(1, 1);
        RunUntilSettled();
        ASSERT_EQ(replies.size(), 1u) << c.body;
        EXPECT_FLOAT_EQ(replies[0].first, c.percent) << c.body;
        EXPECT_EQ(replies[0].second, c.people) << c.body;
        // The stored figures must agree with what the callback was given.
        EXPECT_FLOAT_EQ(network->GetNetParam().percent, c.percent);
        EXPECT_EQ(network->GetNetParam().people, c.people);
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(NetworkTest, EachFetchFailureWritesOneLineAndLeavesEverythingAsItWas) {
    // Some of these have a valid percent next to a bad people, and 10 must not be taken from them:
    // a reply counts whole or not at all. 99999999999 is above the largest 32-bit int, 2147483647,
    // and 1e999 is beyond the range of a double.
    const std::vector<Reply> failures = {
        {404, R"({"percent":90,"people":9})"}, // a status of 400 or above is a failure whatever the body
        {500, ""},
        {200, "<html>busy</html>"},
        {200, ""},
        {200, "[38.5, 1520]"},
        {200, R"({"percent":"high","people":2})"},
        {200, R"({"percent":10,"people":2.5})"},
        {200, R"({"percent":10,"people":99999999999})"},
        {200, R"({"percent":1e999})"},
    };
    Reply next{200, R"({"percent":40,"people":4})"};
    ScriptedHttpServer server([&](const auto&) { return next; });
    Use(server);
    Start();
    network->LoadPercent(1, 1); // a good reply first: it must survive the failures
    RunUntilSettled();
    ASSERT_EQ(replies.size(), 1u);
    for (const auto& f : failures) {
        next = f;
        // Log lines add up over the loop, so the check is on the growth in this round: exactly
        // one.
        const std::size_t before = LogLines().size();
        network->LoadPercent(2, 5);
        RunUntilSettled();
        EXPECT_EQ(LogLines().size(), before + 1) << f.status << " " << f.body;
        EXPECT_EQ(replies.size(), 1u) << f.body;
        // Still 40 and 4 from the first good reply, so a failure neither clears nor partly
        // replaces the stored figures.
        EXPECT_FLOAT_EQ(network->GetNetParam().percent, 40);
        EXPECT_EQ(network->GetNetParam().people, 4);
        EXPECT_EQ(http.InFlight(), 0);
    }
}

TEST_F(NetworkTest, UnreachableServerFetchLogsOnceReportStaysSilent) {
    {
        // Binding a server and destroying it at once gives a port number that was free and now has
        // no listener.
        ScriptedHttpServer gone;
        network->baseUrl = gone.Url();
    } // its port is closed now
    Start();
    network->SendPercent(1, 1, 50);
    // Pending counts reports as well as fetches, which is what lets RunUntilSettled wait for a
    // report that has no callback.
    EXPECT_EQ(network->Pending(), 1); // returned at once, still in flight
    RunUntilSettled();
    // Checked before the fetch starts, so the single line found later can only come from the
    // fetch.
    EXPECT_TRUE(LogLines().empty());
    network->LoadPercent(1, 1);
    RunUntilSettled();
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_TRUE(replies.empty());
}

TEST_F(NetworkTest, ReportIgnoresTheReplyWhateverItIs) {
    // Both a failure status and readable figures: had the report treated its reply as a fetch
    // does, a log line would appear; had it read the body, people would be 99.
    ScriptedHttpServer server([](const auto&) { return Reply{500, R"({"percent":99,"people":99})"}; });
    Use(server);
    Start();
    network->SendPercent(4, 2, 61);
    RunUntilSettled();
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(network->GetNetParam().people, 0);
}

TEST_F(NetworkTest, TheLastReplyToArriveDecides) {
    // The first fetch is held by the server; the second, started later, answers first.
    ScriptedHttpServer server([&](const ScriptedHttpServer::Request& r) {
        // The third member is hang: the request is recorded and its connection stays open until
        // AnswerHung.
        if (r.body == "pack=1&level=1") return Reply{200, "", true};
        return Reply{200, R"({"percent":22,"people":2})"};
    });
    Use(server);
    Start();
    network->LoadPercent(1, 1);
    network->LoadPercent(1, 2);
    // This waits for the first reply and not for Pending to reach 0, which can't happen while the
    // server holds level 1.
    for (int i = 0; i < 100 && replies.empty(); ++i) {
        http.Settle(0.05);
        Step();
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(network->Pending(), 1);
    // Level 1 was asked for first but is answered last, so its 11 and 1 replace the 22 and 2 of
    // level 2: arrival order decides, not the order of the calls.
    server.AnswerHung({200, R"({"percent":11,"people":1})"});
    RunUntilSettled();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_FLOAT_EQ(replies.back().first, 11);
    EXPECT_EQ(network->GetNetParam().people, 1);
}

// Builds its own engine instead of using the fixture, because the engine has to be destroyed in
// the middle of the test.
TEST(NetworkLifetime, DiscardedFetchReleasesItsRequestWithoutCallingBack) {
    ScriptedHttpServer server([](const auto&) { return Reply{200, "", true}; });
    // Declared outside the inner block so that the client outlives the engine and can be asked
    // afterwards what is still in flight.
    HttpClient http;
    bool called = false;
    {
        HeadlessBackend backend;
        Engine engine(backend, ScreenInfo{});
        Network& network = engine.Root().AddChild("level").AddComponent<Network>();
        network.http = &http;
        network.baseUrl = server.Url();
        network.onReply = [&](float, int) { called = true; };
        engine.CreateComponents();
        engine.RunFrame(1.0f / 60);
        network.LoadPercent(1, 1);
        network.SendPercent(1, 1, 10);
        http.Settle(0.2);
        // Both requests must have reached the server before the scene goes; otherwise the two
        // closed connections awaited below might not have been opened yet.
        ASSERT_TRUE(server.WaitFor([&] { return server.Requests().size() == 2; }));
        engine.RunFrame(1.0f / 60);
        EXPECT_EQ(http.InFlight(), 2);
    } // the scene goes, and its routines with it
    EXPECT_EQ(http.InFlight(), 0);
    EXPECT_TRUE(server.WaitFor([&] { return server.ClosedByClient() == 2; }));
    // One more round of transfers gives a late callback its chance to run before called is
    // checked.
    http.Settle(0.05);
    EXPECT_FALSE(called);
}

TEST_F(NetworkTest, WithoutAnHttpClientNothingHappens) {
    // With no client, neither a fetch nor a report may start: nothing becomes pending and no
    // failure is logged.
    network->http = nullptr;
    Start();
    network->LoadPercent(1, 1);
    network->SendPercent(1, 1, 1);
    Step(2);
    EXPECT_EQ(network->Pending(), 0);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(NetworkTest, AgainstTheRealStatisticsServer) {
    if (!test::StatsServerProcess::Available()) GTEST_SKIP() << "scratchword-stats is not built";
    test::StatsServerProcess server;
    // Start has to come before Url, since the port is known only once the server has printed it.
    ASSERT_TRUE(server.Start());
    network->baseUrl = server.Url();
    Start();
    network->LoadPercent(101, 3); // nobody has reported yet
    RunUntilSettled();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (std::pair<float, int>{0, 0}));
    for (int percent : {40, 60, 47})
        network->SendPercent(101, 3, percent);
    network->SendPercent(101, 4, 100); // another level does not mix in
    // The reports must be finished before the next fetch, which could otherwise overtake them and
    // see fewer than three.
    RunUntilSettled();
    network->LoadPercent(101, 3);
    RunUntilSettled();
    ASSERT_EQ(replies.size(), 2u);
    // 147 / 3 = 49. Had the 100 of level 4 been mixed in, the mean would be 247 / 4 = 61.75 and
    // people 4.
    EXPECT_NEAR(replies[1].first, (40 + 60 + 47) / 3.0f, 1e-3);
    EXPECT_EQ(replies[1].second, 3);
    EXPECT_TRUE(LogLines().empty());

    // The bands of the same reports: 40 and 47 in the fifth tenth, 60 in the seventh.
    std::vector<NetBands> bands;
    network->onBands = [&](int pack, int level, const NetBands& b) {
        EXPECT_EQ(pack, 101);
        EXPECT_EQ(level, 3);
        bands.push_back(b);
    };
    network->LoadBandsThenReport(101, 3, 12);
    RunUntilSettled();
    ASSERT_EQ(bands.size(), 1u);
    // Index 1 is still 0 although 12 is the figure being reported: the bands were read before that
    // report was stored.
    EXPECT_EQ(bands[0].counts, (std::array<int, 10>{0, 0, 0, 0, 2, 0, 1, 0, 0, 0}));
    network->LoadPercent(101, 3); // the report went after the bands
    RunUntilSettled();
    EXPECT_EQ(replies.back().second, 4);
}

TEST_F(NetworkTest, BandsArePostedAsTheFetchIsAndEveryBadReplyLeavesThemOut) {
    // A bands reply must hold exactly ten whole, non-negative numbers that fit an int. These break
    // that in turn: three bands, a negative one, a fraction, one too large, and no bands member at
    // all.
    const std::vector<Reply> failures = {
        {404, R"({"bands":[0,0,0,0,0,0,0,0,0,0]})"},
        {200, "<html>busy</html>"},
        {200, R"({"bands":[1,2,3]})"},
        {200, R"({"bands":[0,0,0,0,0,0,0,0,0,-1]})"},
        {200, R"({"bands":[0,0,0,0,0,0,0,0,0,1.5]})"},
        {200, R"({"bands":[0,0,0,0,0,0,0,0,0,99999999999]})"},
        {200, R"({"people":3})"},
    };
    // Held at first, to show the waiting. 2147483647 is the largest int and must still be
    // accepted, and the extra member is ignored.
    Reply next{200, R"({"bands":[1,0,0,0,0,0,0,0,0,2147483647],"more":1})", true};
    ScriptedHttpServer server([&](const auto&) { return next; });
    Use(server);
    std::vector<NetBands> bands;
    network->onBands = [&](int, int, const NetBands& b) { bands.push_back(b); };
    Start();
    network->LoadBandsThenReport(101, 3, 64);
    // The report waits for the bands: while their reply is held, nothing else is sent.
    for (int i = 0; i < 20; ++i) {
        http.Settle(0.02);
        Step();
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/pictures/get_bands.php");
    EXPECT_EQ(server.Requests()[0].body, "pack=101&level=3");
    // Cleared before the held reply goes out: the report that follows is answered with next too,
    // and would hang in its turn if the flag were still set.
    next.hang = false;
    server.AnswerHung(next);
    RunUntilSettled();
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].counts, (std::array<int, 10>{1, 0, 0, 0, 0, 0, 0, 0, 0, 2147483647}));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/pictures/set_params.php");
    EXPECT_EQ(server.Requests()[1].body, "pack=101&level=3&percent=64");
    // A failed bands fetch is one log line, and the report still goes (and logs nothing).
    for (const auto& f : failures) {
        next = f;
        // Each round adds two requests, the fetch and its report. The report gets the same bad
        // reply, so one new log line means that only the fetch logged.
        const std::size_t before = LogLines().size(), sent = server.Requests().size();
        network->LoadBandsThenReport(2, 5, 30);
        RunUntilSettled();
        EXPECT_EQ(LogLines().size(), before + 1) << f.status << " " << f.body;
        EXPECT_EQ(bands.size(), 1u) << f.body;
        EXPECT_EQ(server.Requests().size(), sent + 2) << f.body;
        EXPECT_EQ(http.InFlight(), 0);
    }
    // Bands are tens of percent, counted from 0: 89 falls in band 8 and 90 in band 9. 100 would
    // make an eleventh band, so it joins the 90s in band 9.
    for (const auto& [percent, band] :
         std::vector<std::pair<int, int>>{{0, 0}, {9, 0}, {10, 1}, {89, 8}, {90, 9}, {100, 9}})
        EXPECT_EQ(NetBands::BandOf(percent), band) << percent;
}

} // namespace
} // namespace sw
