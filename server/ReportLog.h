#pragma once

#include "LevelStats.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sw {

// SQLite's report log. A commit appends its batch to report_log (a page or
// two of the WAL) instead of rewriting a page of level_stats per level; the
// log is folded into level_stats later, in pieces small enough that no
// report waits long behind one.
//
// Each level_stats row says up to which log row it holds (`folded`): a piece
// folds some levels and moves their marks, in one transaction, so a kill
// between pieces leaves every report counted once. Once a round has folded
// every level, the rows it covered are trimmed, again a piece at a time. The
// view level_totals adds to level_stats the log rows past each level's mark.
//
// Every call is on the store's connection, under its lock.
class ReportLog {
  public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::int64_t rows = 200000;             // a round starts past this many rows,
        std::chrono::milliseconds every{10000}; // or this long after the last one,
        std::chrono::milliseconds quiet{1000};  // and everything is folded at once after a pause
        std::size_t levelsPerPiece = 256;       // under a millisecond each
        std::int64_t rowsPerTrim = 8192;
    };

    static std::unique_ptr<ReportLog> Open(sqlite3* db, bool fsyncEachCommit, std::string& error,
                                           Limits limits);
    ~ReportLog();

    bool Append(std::span<const LevelDelta> deltas); // inside the caller's transaction
    void Committed(std::span<const LevelDelta> deltas, Clock::time_point now);
    // The log as the file holds it, after the store (re)read the file.
    bool Recount(std::string& error);
    // Between batches: a piece of folding or trimming, when one is due.
    void Step(Clock::time_point now);
    // Everything into level_stats and the log emptied, in one transaction.
    bool FoldAll(bool durable);
    std::int64_t Rows() const { return rows; }

  private:
    ReportLog() = default;
    bool Execute(const char* sql);
    bool Upsert(const LevelDelta& d, std::int64_t through);
    // One unsynced transaction around `work`: losing it to a power cut
    // loses nothing, as the marks and the log stay as they were.
    template <class Work> bool Transaction(bool durable, Work work);
    void FoldPiece();
    void TrimPiece();

    sqlite3* db = nullptr;
    bool fsyncEachCommit = true;
    Limits limits;
    sqlite3_stmt* append = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* foldFromFile = nullptr;
    sqlite3_stmt* trim = nullptr;
    sqlite3_stmt* clear = nullptr;

    std::int64_t rows = 0;            // in report_log
    std::int64_t lastId = 0;          // the last row appended and committed
    std::int64_t appendedThrough = 0; // the last row appended, committed or not
    bool inMemory = true;             // `unfolded` and the round describe the log past the marks
    std::unordered_map<std::uint64_t, LevelDelta> unfolded; // sums of rows after the round's
    std::vector<LevelDelta> round;                          // sorted, folded from `next` on
    std::size_t next = 0;
    std::int64_t roundThrough = 0; // the last row the round covers
    bool trimming = false;
    Clock::time_point lastAppend{}, lastRound{};
};

} // namespace sw
