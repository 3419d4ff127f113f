// The schema's version and its migrations, and a restore followed by every
// running instance: SQLite always, PostgreSQL when SW_PG_URI is set (each
// case in a database of its own, so a restore never touches the other tests'
// rows).
#include "PgTestDatabase.h"
#include "SchemaMigrations.h"
#include "StatsRequests.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// A failed ASSERT leaves only this function, so the calling test goes on after it. The message is
// copied before it is freed, and the database is closed before the result is checked, so a failing
// statement leaves no open handle behind.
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

// Gives -1 when the file can't be opened or read, which differs from the 0 SQLite reports for a
// file whose version was never set. Finalizing a null statement does nothing, so the clean-up is
// the same on each path.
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
    // The shell started by system() inherits this variable. It is removed again afterwards so that
    // servers started later in this process don't inherit it.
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

// Level 1 starts with 4 reports summing to 200, so its average is 200 / 4 = 50. Level 2 starts
// with one report of 7 and shows below that a new report adds to a migrated row.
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
    // Stop() returns the raw wait status, so 0 means a normal exit with code 0; death by the
    // signal itself would give another value.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(SqliteUserVersion(db), sw::SqliteSchemaSteps().back().version);

    // Started again on the migrated file: nothing to do, everything there.
    ASSERT_TRUE(server.Start({"--db", db})) << server.Stderr();
    // The migrated 7 and the new 9 make 16 / 2 = 8 for two people. The bands below hold only one
    // entry, because the 7 came from before the migration.
    EXPECT_EQ(Fetch(server.Port(), 3, 2), R"({"percent":8,"people":2})");
    EXPECT_EQ(Bands(server.Port(), 3, 2), R"({"bands":[1,0,0,0,0,0,0,0,0,0]})");
}

TEST(StatsServerSchema, ASqliteFileFromANewerServerIsRefusedUntouched) {
    TempFolder folder;
    const std::string db = folder.Path() + "/stats.sqlite";
    SqliteExec(db, std::string(kUnversionedSqliteSchema) + "PRAGMA user_version = 99;");
    std::string err;
    // The server has to give up by itself with code 1. If it started instead, RunToExit() would
    // kill it after its time limit and return -1, failing this check.
    EXPECT_EQ(StatsServerProcess::RunToExit({"--port", "0", "--db", db}, err), 1);
    EXPECT_NE(err.find("version 99, newer than this server's"), std::string::npos) << err;
    EXPECT_EQ(SqliteUserVersion(db), 99);
}

// The backup holds a single report of 40. The later 100 raises the average to (40 + 100) / 2 = 70,
// so the figures tell whether the server answers from before or after the restore.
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

    // The server keeps running while its database is replaced, so the new figures may take a
    // moment to show; hence the repeated fetch that follows.
    ASSERT_EQ(BackupScript("restore", db, backup), 0);
    EXPECT_EQ(FetchUntil(server.Port(), 5, 1, R"({"percent":40,"people":1})", 5),
              R"({"percent":40,"people":1})");
    // This level was first reported after the backup, so it must be gone. One fetch is enough,
    // since the restored figures have already been seen on the other level.
    EXPECT_EQ(Fetch(server.Port(), 5, 2), R"({"percent":0,"people":0})");
    // Reports go on from the restored figures.
    EXPECT_EQ(Report(server.Port(), 5, 1, 60), 200);
    // The restored 40 and the new 60 give 100 / 2 = 50. Had the lost 100 still counted, the
    // average would be higher.
    EXPECT_EQ(Fetch(server.Port(), 5, 1), R"({"percent":50,"people":2})");
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    // A backup file that doesn't exist must make the script fail with exit code 1.
    EXPECT_EQ(BackupScript("restore", db, folder.Path() + "/missing"), 1);
}

// A PostgreSQL database of the test's own.
class StatsServerSchemaPostgres : public PgTestDatabase {};

TEST_F(StatsServerSchemaPostgres, AnUnversionedDatabaseIsMigratedAndKeepsItsFigures) {
    Exec("CREATE TABLE level_stats (pack integer NOT NULL, level integer NOT NULL,"
         " count bigint NOT NULL, sum bigint NOT NULL, PRIMARY KEY (pack, level));"
         "INSERT INTO level_stats VALUES (3, 1, 4, 200)");
    // Both instances use one database. The second starts once the first has printed its start-up
    // line, and must accept the schema as it finds it.
    StatsServerProcess a, b;
    ASSERT_TRUE(a.Start({"--db", uri})) << a.Stderr();
    ASSERT_TRUE(b.Start({"--db", uri})) << b.Stderr();
    EXPECT_EQ(Fetch(a.Port(), 3, 1), R"({"percent":50,"people":4})");
    EXPECT_EQ(Fetch(b.Port(), 3, 1), R"({"percent":50,"people":4})");
    EXPECT_EQ(Bands(b.Port(), 3, 1), R"({"bands":[0,0,0,0,0,0,0,0,0,0]})");
    // string_agg() joins the versions of all rows, so this also proves that the table holds
    // exactly one row: two rows would give a text with a comma.
    EXPECT_EQ(Exec("SELECT string_agg(version::text, ',') FROM sw_schema_version"),
              std::to_string(sw::PostgresSchemaSteps().back().version));

    // Both servers are stopped before the version is changed, so the next start is the only one to
    // meet 99.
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
    // This report goes in through the other instance than the first one, so the average of 70 seen
    // from `a` shows that it picks up what `b` wrote.
    ASSERT_EQ(Report(b.Port(), 5, 1, 100), 200);
    ASSERT_EQ(Report(b.Port(), 5, 2, 10), 200);
    ASSERT_EQ(FetchUntil(a.Port(), 5, 1, R"({"percent":70,"people":2})"), R"({"percent":70,"people":2})");

    ASSERT_EQ(BackupScript("restore", uri, dump), 0);
    // The loop goes over pointers because a StatsServerProcess can't be copied. Each instance has
    // to notice the restore on its own.
    for (const StatsServerProcess* server : {&a, &b}) {
        EXPECT_EQ(FetchUntil(server->Port(), 5, 1, R"({"percent":40,"people":1})", 5),
                  R"({"percent":40,"people":1})");
        EXPECT_EQ(Fetch(server->Port(), 5, 2), R"({"percent":0,"people":0})");
    }
    // The writers go on into the restored table.
    EXPECT_EQ(Report(b.Port(), 5, 1, 60), 200);
    // Written through `b` and read through `a`: the restored 40 plus 60 makes 100 / 2 = 50.
    EXPECT_EQ(FetchUntil(a.Port(), 5, 1, R"({"percent":50,"people":2})"), R"({"percent":50,"people":2})");
}

} // namespace
