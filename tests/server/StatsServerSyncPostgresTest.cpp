// The sync records in PostgreSQL, shared by two instances. Runs when
// SW_PG_URI names a database server; each test in a database of its own.
#include "PgTestDatabase.h"
#include "StatsServerProcess.h"
#include "SyncTestClient.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <csignal>
#include <sys/wait.h>

namespace {

using Sync = SyncTestClient;

constexpr const char* kCode = "K7QM-3XPA-9DVT-EH2C";

class StatsServerSyncPostgresTest : public PgTestDatabase {
  protected:
    void SetUp() override {
        PgTestDatabase::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(a.Start({"--db", uri, "--sync-rate", "0"})) << a.Stderr();
        ASSERT_TRUE(b.Start({"--db", uri, "--sync-rate", "0"})) << b.Stderr();
    }

    // Every row of the table as text, the way a dump shows it.
    std::string Dump() const {
        PGconn* conn = PQconnectdb(uri.c_str());
        PGresult* r = PQexec(conn, "SELECT t::text FROM sync_records t");
        std::string out;
        for (int i = 0; i < PQntuples(r); ++i)
            out += std::string(PQgetvalue(r, i, 0)) + "\n";
        PQclear(r);
        PQfinish(conn);
        return out;
    }

    StatsServerProcess a, b;
};

TEST_F(StatsServerSyncPostgresTest, TwoInstancesShareOneRecordAndItsVersions) {
    EXPECT_EQ(Sync::Read(a.Port(), kCode).status, 404);
    const std::string body = Sync::Body(200000, 7);
    ASSERT_EQ(Sync::Create(a.Port(), kCode, body).status, 201);
    EXPECT_EQ(Sync::Create(b.Port(), kCode, "again").status, 412);
    const auto read = Sync::Read(b.Port(), "k7qm3xpa9dvteh2c");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.etag, "1");
    EXPECT_TRUE(read.body == body);

    // Both devices read version 1; the phone writes through A, the desktop through B is stale.
    EXPECT_EQ(Sync::Update(a.Port(), kCode, "1", "phone").etag, "2");
    const auto stale = Sync::Update(b.Port(), kCode, "1", "desktop");
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.etag, "2");
    const auto current = Sync::Read(b.Port(), kCode);
    EXPECT_EQ(current.body, "phone");
    EXPECT_EQ(Sync::Update(b.Port(), kCode, current.etag, current.body + "+desktop").etag, "3");
    EXPECT_EQ(Sync::Read(a.Port(), kCode).body, "phone+desktop");

    EXPECT_EQ(Sync::Send(a.Port(), "DELETE", kCode, "If-Match: \"2\"\r\n").status, 412);
    EXPECT_EQ(Sync::Delete(a.Port(), kCode).status, 200);
    EXPECT_EQ(Sync::Read(b.Port(), kCode).status, 404);
    EXPECT_EQ(Sync::Delete(b.Port(), kCode).status, 404);
}

TEST_F(StatsServerSyncPostgresTest, TheTableAndTheLogsHoldNoCode) {
    ASSERT_EQ(Sync::Create(a.Port(), kCode, "progress").status, 201);
    ASSERT_EQ(Sync::Update(b.Port(), kCode, "1", "more progress").status, 200);
    EXPECT_EQ(Sync::Update(b.Port(), kCode, "1", "stale").status, 412);
    EXPECT_EQ(Sync::Send(a.Port(), "GET", kCode, "", "", std::string("/sync/record?code=") + kCode).status,
              400);
    const std::string dump = Dump();
    // The record is there, under its hash (the dump shows bytea as hex).
    EXPECT_NE(dump.find("\\x6d6f72652070726f6772657373"), std::string::npos) << dump; // "more progress"
    EXPECT_EQ(a.Stop(SIGTERM), 0);
    EXPECT_EQ(b.Stop(SIGTERM), 0);
    for (const std::string& spelling : Sync::Spellings(kCode)) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(dump.find(spelling), std::string::npos) << dump;
        EXPECT_EQ(a.Stderr().find(spelling), std::string::npos) << a.Stderr();
        EXPECT_EQ(b.Stderr().find(spelling), std::string::npos) << b.Stderr();
    }
}

TEST_F(StatsServerSyncPostgresTest, KillMidWriteKeepsEveryAcknowledgedWriteAndNoHalfWrite) {
    SyncWriteBurst burst(a.Port());
    burst.WaitForWrites(60);
    ASSERT_TRUE(WIFSIGNALED(a.Stop(SIGKILL)));
    burst.Join();

    burst.ExpectEveryAcknowledgedWriteWhole(b.Port());
}

} // namespace
