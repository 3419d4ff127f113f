// The report log folded in pieces: after every commit of the log's own, the
// totals the file shows are the reports committed, and a start from a copy
// of the file at that moment (a kill there) counts each of them once.
#include "ReportLog.h"
#include "SchemaMigrations.h"
#include "StatsServerProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sqlite3.h>

namespace {

using sw::LevelDelta;
using sw::ReportLog;
using Totals = std::map<std::pair<int, int>, std::pair<long long, long long>>; // count, b3

// A failed ASSERT returns from this helper alone: the failure is recorded as fatal, yet the
// calling test goes on to its next line.
void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// Works for the table and the view of totals alike, as both offer the same four columns. Levels
// with a count of 0 are left out, so a row of zeros compares equal to a level missing from the
// truth.
Totals Read(sqlite3* db, const char* table) {
    Totals totals;
    sqlite3_stmt* q = nullptr;
    const std::string sql = std::string("SELECT pack, level, count, b3 FROM ") + table + " WHERE count > 0";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(q) == SQLITE_ROW)
        totals[{sqlite3_column_int(q, 0), sqlite3_column_int(q, 1)}] = {sqlite3_column_int64(q, 2),
                                                                        sqlite3_column_int64(q, 3)};
    sqlite3_finalize(q);
    return totals;
}

// A statement that fails or gives no row leaves -1, which no row count can equal, so an error is
// not taken for an empty table.
long long Count(sqlite3* db, const char* sql) {
    sqlite3_stmt* q = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return n;
}

// What a start finds after a kill now: a copy of the file, its log folded.
Totals StartFromACopy(sqlite3* db, const std::string& path) {
    sqlite3* copy = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &copy), SQLITE_OK);
    // The backup reads through the live connection, so it includes commits still in the WAL, which
    // a plain copy of the main file would miss. The step of -1 copies every remaining page in one
    // call.
    sqlite3_backup* b = sqlite3_backup_init(copy, "main", db, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    std::string error;
    auto log = ReportLog::Open(copy, true, error, ReportLog::Limits{});
    EXPECT_TRUE(log) << error;
    if (log && log->Rows() > 0) {
        EXPECT_TRUE(log->FoldAll(true));
    }
    EXPECT_EQ(Count(copy, "SELECT count(*) FROM report_log"), 0);
    Totals folded = Read(copy, "level_stats");
    // The log was opened on this connection and goes first: sqlite3_close refuses with SQLITE_BUSY
    // while a prepared statement is left. The file is then removed, so the next call, on the same
    // path, starts from nothing.
    log.reset();
    sqlite3_close(copy);
    std::remove(path.c_str());
    return folded;
}

TEST(ReportLog, FoldedInPiecesEveryReportCountsOnceWhereverAKillLands) {
    TempFolder folder;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() + "/stats.sqlite").c_str(), &db), SQLITE_OK);
    Exec(db, "PRAGMA journal_mode=WAL");
    for (const sw::SchemaStep& step : sw::SqliteSchemaSteps())
        Exec(db, step.sql);
    std::string error;
    ReportLog::Limits small;
    // The loop below holds the clock at one `now`, so neither hour runs out there. Six levels at
    // two a piece leave room for a round to be seen half done.
    small.rows = 6;
    small.every = std::chrono::hours(1);
    small.quiet = std::chrono::hours(1);
    small.levelsPerPiece = 2;
    small.rowsPerTrim = 3;
    auto log = ReportLog::Open(db, true, error, small);
    ASSERT_TRUE(log) << error;

    // The fixed seed gives the same batches in every run, so a failure at a given batch and step
    // can be repeated.
    std::mt19937 random(7);
    Totals truth;
    auto now = ReportLog::Clock::now();
    bool sawAPiece = false, sawATrim = false;
    for (int batch = 0; batch < 40; ++batch) {
        std::vector<LevelDelta> deltas;
        for (int level = 1; level <= 6; ++level)
            if (random() % 2) {
                LevelDelta d{3, level, 1 + static_cast<int>(random() % 3), 40};
                // All of a delta's reports fall in band 3, so count and b3 grow together: a count
                // of 2 adds 2 to both halves of the level's truth.
                d.bands[3] = d.count;
                deltas.push_back(d);
                truth[{3, level}].first += d.count;
                truth[{3, level}].second += d.count;
            }
        // Append writes inside the caller's transaction, and Committed is told of the deltas only
        // once COMMIT is through.
        Exec(db, "BEGIN IMMEDIATE");
        ASSERT_TRUE(log->Append(deltas));
        Exec(db, "COMMIT");
        log->Committed(deltas, now);
        for (int step = 0; step < 3; ++step) {
            const long long rowsBefore = log->Rows();
            log->Step(now);
            SCOPED_TRACE("batch " + std::to_string(batch) + " step " + std::to_string(step));
            ASSERT_EQ(Read(db, "level_totals"), truth);
            ASSERT_EQ(Count(db, "SELECT count(*) FROM report_log"), log->Rows());
            ASSERT_EQ(StartFromACopy(db, folder.Path() + "/copy.sqlite"), truth);
            const Totals folded = Read(db, "level_stats");
            // Something is folded, but not all of it: the state in which a kill could lose a
            // report or count it twice. The flags prove the loop really passed through such
            // states.
            sawAPiece = sawAPiece || (!folded.empty() && folded != truth);
            sawATrim = sawATrim || log->Rows() < rowsBefore;
        }
    }
    EXPECT_TRUE(sawAPiece) << "never a round folded only in part";
    EXPECT_TRUE(sawATrim) << "the log was never trimmed";

    // After a pause everything is folded at once and the log emptied; row
    // numbers go on growing past the marks.
    log->Step(now + small.quiet);
    EXPECT_EQ(log->Rows(), 0);
    EXPECT_EQ(Read(db, "level_stats"), truth);
    // No band is set in this delta, so the truth gains 2 in its count while b3 stays as it was.
    std::vector<LevelDelta> more{LevelDelta{3, 1, 2, 80}};
    Exec(db, "BEGIN IMMEDIATE");
    ASSERT_TRUE(log->Append(more));
    Exec(db, "COMMIT");
    log->Committed(more, now + small.quiet);
    truth[{3, 1}].first += 2;
    EXPECT_EQ(Read(db, "level_totals"), truth);
    EXPECT_EQ(StartFromACopy(db, folder.Path() + "/copy.sqlite"), truth);
    log.reset();
    sqlite3_close(db);
}

} // namespace
