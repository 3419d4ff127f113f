// The schema's version and its migrations, and a restore followed by every
// running instance: SQLite always, PostgreSQL when SW_PG_URI is set (each
// case in a schema of its own, so a restore never touches the other tests'
// rows).
#include "HttpTestClient.h"
#include "SchemaMigrations.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Fetch(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_params.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level))
        .body;
}

std::string Bands(int port, int pack, int level) {
    return HttpTestClient::PostOnce(port, "/pictures/get_bands.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level))
        .body;
}

int Report(int port, int pack, int level, int percent) {
    return HttpTestClient::PostOnce(port, "/pictures/set_params.php",
                                    "pack=" + std::to_string(pack) + "&level=" + std::to_string(level) +
                                        "&percent=" + std::to_string(percent))
        .status;
}

// Asks until `expected` shows, for at most `seconds`.
std::string FetchUntil(int port, int pack, int level, const std::string& expected, int seconds) {
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        reply = Fetch(port, pack, level);
        if (reply == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return reply;
}

void SqliteExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

int SqliteUserVersion(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    int version = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    sqlite3_close(db);
    return version;
}

// Runs deploy/backup.sh with SW_STATS_DB set to `db`; its exit status.
int BackupScript(const std::string& action, const std::string& db, const std::string& file) {
    setenv("SW_STATS_DB", db.c_str(), 1);
    const std::string command =
        "bash '" SW_SOURCE_DIR "/deploy/backup.sh' " + action + " '" + file + "' >/dev/null";
    const int status = std::system(command.c_str());
    unsetenv("SW_STATS_DB");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The table as the server made it before the schema had a version.
constexpr const char* kUnversionedSqliteSchema =
    "CREATE TABLE level_stats (pack INTEGER NOT NULL, level INTEGER NOT NULL,"
    " count INTEGER NOT NULL, sum INTEGER NOT NULL, PRIMARY KEY (pack, level)) WITHOUT ROWID;"
    "INSERT INTO level_stats VALUES (3, 1, 4, 200), (3, 2, 1, 7);";

TEST(StatsServerSchema, AnUnversionedSqliteFileIsMigratedAndKeepsItsFigures) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    SqliteExec(db, kUnversionedSqliteSchema);
    ASSERT_EQ(SqliteUserVersion(db), 0);

    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(Fetch(server.Port(), 3, 1), R"({"percent":50,"people":4})");
    // The old reports were never banded: their bands are 0, new ones count.
    EXPECT_EQ(Bands(server.Port(), 3, 1), R"({"bands":[0,0,0,0,0,0,0,0,0,0]})");
    EXPECT_EQ(Report(server.Port(), 3, 2, 9), 200);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(SqliteUserVersion(db), sw::SqliteSchemaSteps().back().version);

    // Started again on the migrated file: nothing to do, everything there.
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    EXPECT_EQ(Fetch(server.Port(), 3, 2), R"({"percent":8,"people":2})");
    EXPECT_EQ(Bands(server.Port(), 3, 2), R"({"bands":[1,0,0,0,0,0,0,0,0,0]})");
}

TEST(StatsServerSchema, ASqliteFileFromANewerServerIsRefusedUntouched) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    SqliteExec(db, std::string(kUnversionedSqliteSchema) + "PRAGMA user_version = 99;");
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", db}, err), 1);
    EXPECT_NE(err.find("version 99, newer than this server's"), std::string::npos) << err;
    EXPECT_EQ(SqliteUserVersion(db), 99);
}

TEST(StatsServerSchema, ARunningSqliteServerServesARestoredBackupWithinFiveSeconds) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    const std::string backup = folder.Path() + "/stats.backup";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    ASSERT_EQ(Report(server.Port(), 5, 1, 40), 200);
    ASSERT_EQ(BackupScript("backup", db, backup), 0);
    // After the backup: more reports on that level, and a level of its own.
    ASSERT_EQ(Report(server.Port(), 5, 1, 100), 200);
    ASSERT_EQ(Report(server.Port(), 5, 2, 10), 200);
    ASSERT_EQ(Fetch(server.Port(), 5, 1), R"({"percent":70,"people":2})");

    ASSERT_EQ(BackupScript("restore", db, backup), 0);
    EXPECT_EQ(FetchUntil(server.Port(), 5, 1, R"({"percent":40,"people":1})", 5),
              R"({"percent":40,"people":1})");
    EXPECT_EQ(Fetch(server.Port(), 5, 2), R"({"percent":0,"people":0})");
    // Reports go on from the restored figures.
    EXPECT_EQ(Report(server.Port(), 5, 1, 60), 200);
    EXPECT_EQ(Fetch(server.Port(), 5, 1), R"({"percent":50,"people":2})");
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(BackupScript("restore", db, folder.Path() + "/missing"), 1);
}

// A PostgreSQL schema of the test's own, named in the URI's search_path.
class StatsServerSchemaPostgres : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("SW_PG_URI");
        if (!base || !*base) GTEST_SKIP() << "SW_PG_URI is not set";
        baseUri = base;
        schema = "sw_schema_test_" + std::to_string(getpid()) + "_" + std::to_string(std::time(nullptr));
        Exec("CREATE SCHEMA " + schema);
        uri = baseUri + (baseUri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
              schema;
    }
    void TearDown() override {
        if (!schema.empty()) Exec("DROP SCHEMA " + schema + " CASCADE");
    }

    // Runs `sql` in the test's schema (or the base database before it exists).
    std::string Exec(const std::string& sql) {
        pg_conn* conn = PQconnectdb((uri.empty() ? baseUri : uri).c_str());
        std::string value;
        if (PQstatus(conn) == CONNECTION_OK) {
            PQsetNoticeProcessor(
                conn, [](void*, const char*) {}, nullptr); // "drop cascades to ..."
            PGresult* r = PQexec(conn, sql.c_str());
            const ExecStatusType status = PQresultStatus(r);
            EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQresultErrorMessage(r);
            if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) value = PQgetvalue(r, 0, 0);
            PQclear(r);
        } else {
            ADD_FAILURE() << PQerrorMessage(conn);
        }
        PQfinish(conn);
        return value;
    }

    std::string baseUri, uri, schema;
};

TEST_F(StatsServerSchemaPostgres, AnUnversionedDatabaseIsMigratedAndKeepsItsFigures) {
    Exec("CREATE TABLE level_stats (pack integer NOT NULL, level integer NOT NULL,"
         " count bigint NOT NULL, sum bigint NOT NULL, PRIMARY KEY (pack, level));"
         "INSERT INTO level_stats VALUES (3, 1, 4, 200)");
    StatsServerProcess a, b;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_TRUE(b.Start({"--db", uri})) << b.Stderr();
    EXPECT_EQ(Fetch(a.Port(), 3, 1), R"({"percent":50,"people":4})");
    EXPECT_EQ(Fetch(b.Port(), 3, 1), R"({"percent":50,"people":4})");
    EXPECT_EQ(Bands(b.Port(), 3, 1), R"({"bands":[0,0,0,0,0,0,0,0,0,0]})");
    EXPECT_EQ(Exec("SELECT string_agg(version::text, ',') FROM sw_schema_version"),
              std::to_string(sw::PostgresSchemaSteps().back().version));

    EXPECT_EQ(a.Stop(SIGTERM), 0);
    EXPECT_EQ(b.Stop(SIGTERM), 0);
    Exec("UPDATE sw_schema_version SET version = 99");
    std::string err;
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", uri}, err), 1);
    EXPECT_NE(err.find("version 99, newer than this server's"), std::string::npos) << err;
}

TEST_F(StatsServerSchemaPostgres, EveryInstanceServesARestoredDumpWithinFiveSeconds) {
    TempFolder folder;
    const std::string dump = folder.Path() + "/stats.dump";
    StatsServerProcess a, b;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_TRUE(b.Start({"--db", uri})) << b.Stderr();
    ASSERT_EQ(Report(a.Port(), 5, 1, 40), 200);
    ASSERT_EQ(BackupScript("backup", uri, dump), 0);
    ASSERT_EQ(Report(b.Port(), 5, 1, 100), 200);
    ASSERT_EQ(Report(b.Port(), 5, 2, 10), 200);
    ASSERT_EQ(FetchUntil(a.Port(), 5, 1, R"({"percent":70,"people":2})", 2), R"({"percent":70,"people":2})");

    ASSERT_EQ(BackupScript("restore", uri, dump), 0);
    for (const StatsServerProcess* server : {&a, &b}) {
        EXPECT_EQ(FetchUntil(server->Port(), 5, 1, R"({"percent":40,"people":1})", 5),
                  R"({"percent":40,"people":1})");
        EXPECT_EQ(Fetch(server->Port(), 5, 2), R"({"percent":0,"people":0})");
    }
    // The writers go on into the restored table.
    EXPECT_EQ(Report(b.Port(), 5, 1, 60), 200);
    EXPECT_EQ(FetchUntil(a.Port(), 5, 1, R"({"percent":50,"people":2})", 2), R"({"percent":50,"people":2})");
}

} // namespace
