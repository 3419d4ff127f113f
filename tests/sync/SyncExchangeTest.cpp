// One exchange at a time against the real statistics server (its sync records), and the answers a
// broken or hostile server can give, scripted.
#include "sync/SyncExchange.h"
#include "services/ScriptedHttpServer.h"
#include "services/StatsServerProcess.h"
#include "sync/TransferCode.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

using Result = SyncExchange::Result;
using Mode = SyncExchange::Mode;

// Drives one exchange to its end by hand: Poll moves it on and Settle gives the client time
// between polls. The 400 turns are a bound, so an exchange that never leaves Running fails the
// caller's comparison and does not hang the program.
Result Exchange(HttpClient& http, SyncExchange& x) {
    for (int i = 0; i < 400 && x.Poll() == Result::Running; ++i)
        http.Settle(0.05);
    return x.Outcome();
}

// The coins are credited under the device's name, and a merge adds up what different devices
// earned, so callers that stand for different devices must pass different names.
SyncRecord Solved(std::int32_t pack, std::int32_t count, const char* device, std::int64_t coins) {
    SyncRecord r;
    r.Solve(pack, count);
    r.Earn(device, coins);
    return r;
}

TEST(SyncExchange, TwoDevicesMeetOnTheServersCopyAndAStaleWriteIsMergedNotLost) {
    test::StatsServerProcess server;
    if (!test::StatsServerProcess::Available()) GTEST_SKIP() << "scratchword-stats not built";
    ASSERT_TRUE(server.Start({"--sync-rate", "0"})); // one address plays both devices here
    HttpClient http;
    const std::string code = *TransferCode::Generate();

    // A code nobody has used links nothing.
    SyncExchange unknown(http, server.Url(), code, SyncRecord{}, Mode::Link);
    // Link mode does not create a record: the same code in Sync mode, just below, is what makes
    // one.
    EXPECT_EQ(Exchange(http, unknown), Result::Unknown);

    // A's first sync makes the record.
    SyncExchange a1(http, server.Url(), code, Solved(1, 2, "a", 9), Mode::Sync);
    ASSERT_EQ(Exchange(http, a1), Result::Ok);
    EXPECT_TRUE(a1.Created());

    // B links with the code and gets A's progress, merged with its own.
    SyncExchange b1(http, server.Url(), code, Solved(2, 1, "b", 4), Mode::Link);
    ASSERT_EQ(Exchange(http, b1), Result::Ok);
    EXPECT_FALSE(b1.Created());
    EXPECT_EQ(b1.Merged().Solved(1), 2);
    EXPECT_EQ(b1.Merged().Solved(2), 1);
    // The record holds only gains and spendings, so the starting 30 is passed in: 30 + 9 + 4 = 43.
    EXPECT_EQ(b1.Merged().RawBalance(30), 30 + 9 + 4);

    // A and B write at once: one of them crosses the other, reads again and merges.
    SyncRecord a2 = a1.Merged();
    // A goes on from its first sync, made before B linked, so this copy knows nothing of B's 4
    // coins or of pack 2.
    a2.Solve(1, 3);
    a2.Earn("a", 5);
    SyncRecord b2 = b1.Merged();
    b2.Spend("b", 30);
    SyncExchange xa(http, server.Url(), code, a2, Mode::Sync);
    SyncExchange xb(http, server.Url(), code, b2, Mode::Sync);
    for (int i = 0; i < 400 && (xa.Poll() == Result::Running || xb.Poll() == Result::Running); ++i)
        http.Settle(0.05);
    ASSERT_EQ(xa.Outcome(), Result::Ok);
    ASSERT_EQ(xb.Outcome(), Result::Ok);
    // An empty record in Link mode adds nothing of its own, so the checks below see what the
    // server holds and not what either device believes.
    SyncExchange read(http, server.Url(), code, SyncRecord{}, Mode::Link);
    ASSERT_EQ(Exchange(http, read), Result::Ok);
    EXPECT_EQ(read.Merged().Solved(1), 3);
    EXPECT_EQ(read.Merged().Solved(2), 1);
    // The sum is 18. A's copy lacked B's 4 coins and B's copy lacked A's 5, so either one written
    // without merging would miss the total.
    EXPECT_EQ(read.Merged().RawBalance(30), 30 + 9 + 4 + 5 - 30); // every coin once
}

TEST(SyncExchange, ABrokenOrHostileServerMergesNothingAndSaysWhichKindOfFailure) {
    struct Case {
        const char* name;
        test::ScriptedHttpServer::Reply reply;
        // Refused stands for answers that cannot be used or that turn the request down. Offline
        // also covers 429 and 503, which describe a passing state of the server.
        Result want;
    } cases[] = {
        {"garbage record", {200, "{not json", false, {{"ETag", "\"3\""}}}, Result::Refused},
        {"record without a version", {200, SyncRecord{}.Serialize(), false, {}}, Result::Refused},
        {"bad code", {400, "{}", false, {}}, Result::Refused},
        {"too large", {413, "{}", false, {}}, Result::Refused},
        {"rate limited", {429, "{}", false, {}}, Result::Offline},
        {"store down", {503, "{}", false, {}}, Result::Offline},
    };
    for (const Case& c : cases) {
        test::ScriptedHttpServer server([&](const auto&) { return c.reply; });
        HttpClient http;
        SyncRecord mine = Solved(4, 4, "me", 3);
        SyncExchange x(http, server.Url(), "K7QM-3XPA-9DVT-EH2C", mine, Mode::Sync);
        EXPECT_EQ(Exchange(http, x), c.want) << c.name;
        // The device's own record comes through each failure unchanged, whatever the body of the
        // reply held.
        EXPECT_EQ(x.Merged(), mine) << c.name;
        EXPECT_EQ(server.Requests().size(), 1u) << c.name << ": nothing is written after a bad read";
    }
    // No server at all.
    HttpClient http;
    // Port 1 on the local machine, where nothing is expected to listen, so the connection itself
    // fails.
    SyncExchange x(http, "http://127.0.0.1:1/", "K7QM-3XPA-9DVT-EH2C", SyncRecord{}, Mode::Sync);
    EXPECT_EQ(Exchange(http, x), Result::Offline);
}

TEST(SyncExchange, WritesThatKeepCrossingGiveUpForNowAsOffline) {
    SyncRecord theirs;
    theirs.Solve(1, 1);
    // Each read succeeds at version 1 and each write is turned down with 412, the status for an
    // If-Match that no longer fits, so no number of rounds could succeed.
    test::ScriptedHttpServer server([&](const test::ScriptedHttpServer::Request& r) {
        if (r.method == "GET")
            return test::ScriptedHttpServer::Reply{200, theirs.Serialize(), false, {{"ETag", "\"1\""}}};
        return test::ScriptedHttpServer::Reply{412, "{\"version\":2}", false, {{"ETag", "\"2\""}}};
    });
    HttpClient http;
    SyncExchange x(http, server.Url(), "K7QM-3XPA-9DVT-EH2C", SyncRecord{}, Mode::Sync);
    EXPECT_EQ(Exchange(http, x), Result::Offline);
    int puts = 0;
    for (const auto& r : server.Requests()) {
        puts += r.method == "PUT";
        EXPECT_EQ(r.headers.at("x-sync-code"), "K7QM-3XPA-9DVT-EH2C");
        EXPECT_EQ(r.path, "/sync/record"); // the code never in the address
        if (r.method == "PUT") {
            // The tag comes from the read, not from the refused write: the 412 replies offer
            // version 2, yet each PUT still names version 1.
            EXPECT_EQ(r.headers.at("if-match"), "\"1\"");
        }
    }
    // The bound on writes is what ends the exchange here, and it is reached exactly.
    EXPECT_EQ(puts, SyncExchange::kMaxWrites);
}

} // namespace
} // namespace sw
