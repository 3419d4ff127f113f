// The sync records on the real server with a SQLite file: one opaque record
// per transfer code, versions for optimistic concurrency, the size cap, the
// rate limit, and a code that is never kept, logged or put in a URL.
#include "StatsServerProcess.h"
#include "SyncTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Sync = SyncTestClient;

constexpr const char* kCode = "K7QM-3XPA-9DVT-EH2C";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StatsServerSyncTest : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> extra = {"--sync-rate", "0"}) {
        extra.insert(extra.end(), {"--db", db});
        ASSERT_TRUE(server.Start(extra)) << server.Stderr();
    }
    int Port() const { return server.Port(); }

    TempFolder folder;
    std::string db = folder.Path() + "/stats.sqlite";
    StatsServerProcess server;
};

TEST_F(StatsServerSyncTest, ARecordIsCreatedReadReplacedAndDeletedUnderAnySpellingOfItsCode) {
    Start();
    const std::string first = Sync::Body(100000, 1); // every byte value, zeros among them
    const std::string second = Sync::Body(5000, 2);

    EXPECT_EQ(Sync::Read(Port(), kCode).status, 404);
    const auto created = Sync::Create(Port(), kCode, first);
    EXPECT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.etag, "1");
    EXPECT_EQ(created.body, R"({"version":1})");

    for (const char* spelling : {"K7QM-3XPA-9DVT-EH2C", "k7qm3xpa9dvteh2c", "K7QM 3XPA 9DVT EH2C"}) {
        SCOPED_TRACE(spelling);
        const auto read = Sync::Read(Port(), spelling);
        EXPECT_EQ(read.status, 200);
        EXPECT_EQ(read.etag, "1");
        EXPECT_TRUE(read.body == first);
        EXPECT_NE(read.headers.find("Cache-Control: no-store"), std::string::npos);
    }
    // Another code is another record.
    EXPECT_EQ(Sync::Read(Port(), "K7QM-3XPA-9DVT-EH2D").status, 404);

    const auto replaced = Sync::Update(Port(), kCode, "1", second);
    EXPECT_EQ(replaced.status, 200) << replaced.body;
    EXPECT_EQ(replaced.etag, "2");
    const auto read = Sync::Read(Port(), kCode);
    EXPECT_EQ(read.etag, "2");
    EXPECT_TRUE(read.body == second);
    // Creating again meets the record there.
    const auto again = Sync::Create(Port(), kCode, first);
    EXPECT_EQ(again.status, 412);
    EXPECT_EQ(again.etag, "2");

    EXPECT_EQ(Sync::Delete(Port(), kCode).status, 200);
    EXPECT_EQ(Sync::Read(Port(), kCode).status, 404);
    EXPECT_EQ(Sync::Delete(Port(), kCode).status, 404);
    // A forgotten code starts afresh.
    EXPECT_EQ(Sync::Create(Port(), kCode, second).etag, "1");

    // The writes were the server's own: nothing took them for a restore
    // from outside (which the store looks for every half second).
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(server.Stderr().find("changed from outside"), std::string::npos) << server.Stderr();

    // And the record outlives the server.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    Start();
    EXPECT_TRUE(Sync::Read(Port(), kCode).body == second);
}

TEST_F(StatsServerSyncTest, AStaleWriteGets412WithTheCurrentVersionAndAReReadWriteSucceeds) {
    Start();
    ASSERT_EQ(Sync::Create(Port(), kCode, "base").status, 201);
    // Two devices read version 1; the first to write wins.
    EXPECT_EQ(Sync::Update(Port(), kCode, "1", "phone").status, 200);
    const auto stale = Sync::Update(Port(), kCode, "1", "desktop");
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.etag, "2");
    EXPECT_NE(stale.body.find("\"version\":2"), std::string::npos) << stale.body;
    EXPECT_EQ(Sync::Read(Port(), kCode).body, "phone"); // the stale write changed nothing

    // The loser reads, merges and writes on the version it read.
    const auto current = Sync::Read(Port(), kCode);
    const auto merged = Sync::Update(Port(), kCode, current.etag, current.body + "+desktop");
    EXPECT_EQ(merged.status, 200);
    EXPECT_EQ(merged.etag, "3");
    EXPECT_EQ(Sync::Read(Port(), kCode).body, "phone+desktop");

    // A conditional delete on a stale version keeps the record.
    EXPECT_EQ(Sync::Send(Port(), "DELETE", kCode, "If-Match: \"2\"\r\n").status, 412);
    EXPECT_EQ(Sync::Send(Port(), "DELETE", kCode, "If-Match: \"3\"\r\n").status, 200);
    // Writing on a version of a record that is gone is stale too.
    EXPECT_EQ(Sync::Update(Port(), kCode, "3", "late").status, 412);
    EXPECT_EQ(Sync::Read(Port(), kCode).status, 404);
}

TEST_F(StatsServerSyncTest, MalformedRequestsAreRefusedAndStoreNothing) {
    Start();
    const struct {
        const char* what;
        std::string method, code, headers, body, target;
        int status;
    } cases[] = {
        {"no code", "GET", "", "", "", "/sync/record", 400},
        {"too short", "GET", "K7QM-3XPA-9DVT-EH2", "", "", "/sync/record", 400},
        {"too long", "GET", "K7QM-3XPA-9DVT-EH2CA", "", "", "/sync/record", 400},
        {"look-alike letters", "GET", "K7QM-3XPA-9DVT-EH0O", "", "", "/sync/record", 400},
        {"other characters", "PUT", "K7QM_3XPA_9DVT_EH2C", "If-None-Match: *\r\n", "x", "/sync/record", 400},
        {"two codes", "GET", kCode, std::string("X-Sync-Code: ") + kCode + "\r\n", "", "/sync/record", 400},
        {"a query string", "GET", kCode, "", "", "/sync/record?x=1", 400},
        {"another path", "GET", kCode, "", "", "/sync/records", 404},
        {"another method", "POST", kCode, "", "x", "/sync/record", 405},
        {"no precondition", "PUT", kCode, "", "x", "/sync/record", 428},
        {"a weak tag", "PUT", kCode, "If-Match: W/\"1\"\r\n", "x", "/sync/record", 400},
        {"a tag not a version", "PUT", kCode, "If-Match: \"abc\"\r\n", "x", "/sync/record", 400},
        {"If-None-Match not *", "PUT", kCode, "If-None-Match: \"1\"\r\n", "x", "/sync/record", 400},
        {"both preconditions", "PUT", kCode, "If-None-Match: *\r\nIf-Match: \"1\"\r\n", "x", "/sync/record",
         400},
        {"an empty record", "PUT", kCode, "If-None-Match: *\r\n", "", "/sync/record", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = Sync::Send(Port(), c.method, c.code, c.headers, c.body, c.target);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.status != 405 && c.status != 404) {
            EXPECT_NE(reply.body.find("\"error\""), std::string::npos);
        }
    }
    EXPECT_EQ(Sync::Read(Port(), kCode).status, 404);
    // The game's endpoints are untouched beside them.
    EXPECT_EQ(HttpTestClient::PostOnce(Port(), "/pictures/set_params.php", "pack=1&level=1&percent=5").status,
              200);
}

TEST_F(StatsServerSyncTest, ARecordOverTheCapGets413AndAFullSizedRecordFitsTheDefault) {
    Start({"--sync-rate", "0", "--sync-max-bytes", "65536"});
    EXPECT_EQ(Sync::Create(Port(), kCode, Sync::Body(65536, 3)).status, 201);
    const auto over = Sync::Update(Port(), kCode, "1", Sync::Body(65537, 4));
    EXPECT_EQ(over.status, 413) << over.body;
    EXPECT_NE(over.headers.find("Connection: close"), std::string::npos);
    // Announced with Expect, the refusal comes before the body is sent.
    HttpTestClient client(Port());
    client.Send(std::string("PUT /sync/record HTTP/1.1\r\nHost: t\r\nX-Sync-Code: ") + kCode +
                "\r\nIf-Match: \"1\"\r\nExpect: 100-continue\r\nContent-Length: 50000000\r\n\r\n");
    EXPECT_EQ(client.Read().status, 413);
    EXPECT_EQ(Sync::Read(Port(), kCode).body, Sync::Body(65536, 3));

    // A player's record at its largest (30 packs with a level in progress
    // each: about 9.2 MB in the game's benchmark) is taken by default.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    Start();
    const std::string largest = Sync::Body(9500000, 5);
    EXPECT_EQ(Sync::Update(Port(), kCode, "1", largest).status, 200);
    EXPECT_TRUE(Sync::Read(Port(), kCode).body == largest);
}

TEST_F(StatsServerSyncTest, AClientPastItsRateGets429) {
    Start({"--sync-rate", "1"}); // one a second, bursts of ten
    int refused = 0, answered = 0;
    for (int i = 0; i < 15; ++i) {
        const auto reply = Sync::Read(Port(), kCode);
        if (reply.status == 429) {
            ++refused;
            EXPECT_NE(reply.headers.find("Retry-After: 1"), std::string::npos);
        } else if (reply.status == 404) {
            ++answered;
        }
    }
    EXPECT_GE(answered, 10);
    EXPECT_GE(refused, 4);
    // Bad codes count too: guessing costs the same.
    EXPECT_EQ(Sync::Read(Port(), "nonsense").status, 429);
}

TEST_F(StatsServerSyncTest, TheCodeIsNeverStoredLoggedOrCounted) {
    Start();
    ASSERT_EQ(Sync::Create(Port(), kCode, "progress").status, 201);
    ASSERT_EQ(Sync::Update(Port(), kCode, "1", "more progress").status, 200);
    // Requests that get logged, the code beside them or where it must not go.
    EXPECT_EQ(Sync::Update(Port(), kCode, "1", "stale").status, 412);
    EXPECT_EQ(Sync::Send(Port(), "PUT", kCode, "", "x").status, 428);
    EXPECT_EQ(Sync::Send(Port(), "GET", kCode, "", "", std::string("/sync/record?code=") + kCode).status,
              400);
    EXPECT_EQ(Sync::Send(Port(), "GET", kCode, "", "", std::string("/sync/") + kCode).status, 404);
    EXPECT_EQ(Sync::Send(Port(), "GET", "", "", "", std::string("/sync/record/") + kCode).status, 404);
    HttpTestClient metricsClient(Port());
    metricsClient.Send("GET /metrics HTTP/1.1\r\nHost: t\r\n\r\n");
    const std::string counted = metricsClient.Read().body;
    EXPECT_NE(counted.find("route=\"sync\""), std::string::npos);
    EXPECT_EQ(server.Stop(SIGTERM), 0);

    const std::string log = server.Stderr();
    EXPECT_NE(log.find("event=refused"), std::string::npos) << log; // the refusals were logged
    const std::string stored = FileBytes(db) + FileBytes(db + "-wal");
    EXPECT_NE(stored.find("more progress"), std::string::npos); // the record is in the file
    for (const std::string& spelling : Sync::Spellings(kCode)) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(log.find(spelling), std::string::npos) << log;
        EXPECT_EQ(stored.find(spelling), std::string::npos);
        EXPECT_EQ(counted.find(spelling), std::string::npos);
    }
}

TEST_F(StatsServerSyncTest, KillMidWriteKeepsEveryAcknowledgedWriteAndNoHalfWrite) {
    Start();
    SyncWriteBurst burst(Port());
    burst.WaitForWrites(60);
    ASSERT_TRUE(WIFSIGNALED(server.Stop(SIGKILL))); // while every writer has a write under way
    burst.Join();

    Start();
    burst.ExpectEveryAcknowledgedWriteWhole(Port());
}

} // namespace
