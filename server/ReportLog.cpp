/*
 * Folds logged reports into per-level totals in SQLite, spread over short transactions. Append
 * numbers and inserts a batch inside the caller's transaction; Committed, to be called only once
 * that has committed, adds the same figures to sums in memory. Step turns those sums into a round,
 * which FoldPiece upserts slice by slice before TrimPiece deletes the rows it covered. When
 * Recount finds rows already in the file, the sums do not describe them, so FoldAll works from the
 * table instead. Folding and trimming move their state in memory on only after a commit, so failed
 * work can be repeated.
 */
#include "ReportLog.h"

#include "ServerLog.h"

#include <algorithm>
#include <sqlite3.h>

namespace sw {

namespace {

#define SW_BANDS " b0, b1, b2, b3, b4, b5, b6, b7, b8, b9"
// Figures are added to the stored ones, so callers must hand over each log row's share just once.
// The max keeps a level's mark from moving back.
#define SW_ADD_UP                                                                                            \
    " ON CONFLICT (pack, level) DO UPDATE SET"                                                               \
    " count = count + excluded.count, sum = sum + excluded.sum,"                                             \
    " b0 = b0 + excluded.b0, b1 = b1 + excluded.b1, b2 = b2 + excluded.b2,"                                  \
    " b3 = b3 + excluded.b3, b4 = b4 + excluded.b4, b5 = b5 + excluded.b5,"                                  \
    " b6 = b6 + excluded.b6, b7 = b7 + excluded.b7, b8 = b8 + excluded.b8, b9 = b9 + excluded.b9,"           \
    " folded = max(folded, excluded.folded)"

// Row numbers are the log's own and only ever grow, even across an emptied
// log: a level's mark must never meet a row number given out again.
constexpr const char* kAppend = "INSERT INTO report_log (pack, level, count, sum," SW_BANDS ", id)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
constexpr const char* kUpsert =
    "INSERT INTO level_stats (pack, level, count, sum," SW_BANDS ", folded)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)" SW_ADD_UP;
// For a log this process did not write (a kill's, a restored file's): the
// rows past each level's mark.
constexpr const char* kFoldFromFile =
    "INSERT INTO level_stats (pack, level, count, sum," SW_BANDS ", folded)"
    " SELECT r.pack, r.level, sum(r.count), sum(r.sum), sum(r.b0), sum(r.b1), sum(r.b2), sum(r.b3),"
    " sum(r.b4), sum(r.b5), sum(r.b6), sum(r.b7), sum(r.b8), sum(r.b9), max(r.id)"
    " FROM report_log r WHERE r.id > coalesce((SELECT s.folded FROM level_stats s"
    " WHERE s.pack = r.pack AND s.level = r.level), 0) GROUP BY r.pack, r.level" SW_ADD_UP;
// The oldest rows, at most ?2 of them and none past ?1.
constexpr const char* kTrim =
    "DELETE FROM report_log WHERE id <= min(?1, (SELECT min(id) FROM report_log) + ?2 - 1)";
// Whole, so SQLite drops its pages instead of deleting row by row.
constexpr const char* kClear = "DELETE FROM report_log";

#undef SW_ADD_UP
#undef SW_BANDS

// The reset is needed after a failed step too, since SQLite refuses new bindings on a statement
// that was stepped and not reset.
bool Done(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

// A level's figures as ?1 (pack) to ?14 (the last band), as both inserts take them.
void BindDelta(sqlite3_stmt* statement, const LevelDelta& d) {
    sqlite3_bind_int64(statement, 1, d.pack);
    sqlite3_bind_int64(statement, 2, d.level);
    sqlite3_bind_int64(statement, 3, d.count);
    sqlite3_bind_int64(statement, 4, d.sum);
    for (std::size_t b = 0; b < kInkBands; ++b)
        sqlite3_bind_int64(statement, static_cast<int>(5 + b), d.bands[b]);
}

} // namespace

std::unique_ptr<ReportLog> ReportLog::Open(sqlite3* db, bool fsyncEachCommit, std::string& error,
                                           Limits limits) {
    std::unique_ptr<ReportLog> log(new ReportLog());
    log->db = db;
    log->fsyncEachCommit = fsyncEachCommit;
    log->limits = limits;
    log->lastRound = Clock::now(); // the first round after `every`, as all the others
    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {{&log->append, kAppend},
                      {&log->upsert, kUpsert},
                      {&log->foldFromFile, kFoldFromFile},
                      {&log->trim, kTrim},
                      {&log->clear, kClear}};
    for (const auto& s : statements)
        if (sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
            error = std::string("cannot prepare statement: ") + sqlite3_errmsg(db);
            return nullptr;
        }
    if (!log->Recount(error)) return nullptr;
    return log;
}

// Finalizing a null statement does nothing, so a log whose Open failed halfway can be destroyed as
// well. This must happen before the connection is closed, as sqlite3_close refuses while
// statements remain.
ReportLog::~ReportLog() {
    for (sqlite3_stmt* statement : {append, upsert, foldFromFile, trim, clear})
        sqlite3_finalize(statement);
}

bool ReportLog::Execute(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool ReportLog::Append(std::span<const LevelDelta> deltas) {
    // Starting from the last committed row makes a rolled-back batch harmless: with lastId 40,
    // three rows get 41 to 43, and if they are rolled back the next batch starts at 41 again.
    appendedThrough = lastId;
    for (const LevelDelta& d : deltas) {
        sqlite3_bind_int64(append, 15, ++appendedThrough);
        BindDelta(append, d);
        if (!Done(append)) return false;
    }
    return true;
}

void ReportLog::Committed(std::span<const LevelDelta> deltas, Clock::time_point now) {
    rows += static_cast<std::int64_t>(deltas.size());
    lastId = appendedThrough;
    lastAppend = now;
    // A level seen for the first time starts from zero figures, so repeated levels, within a batch
    // or across batches, simply add up.
    for (const LevelDelta& d : deltas)
        AddFigures(
            unfolded.try_emplace(LevelKey(d.pack, d.level), LevelDelta{d.pack, d.level, 0, 0}).first->second,
            d);
}

bool ReportLog::Recount(std::string& error) {
    sqlite3_stmt* count = nullptr;
    const bool counted =
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM report_log), max((SELECT coalesce(max(id), 0) FROM"
                           " report_log), (SELECT coalesce(max(folded), 0) FROM level_stats))",
                           -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW;
    if (counted) {
        rows = sqlite3_column_int64(count, 0);
        // The marks count as well as the rows: with an empty log and a highest mark of 500, the
        // next row must be 501. Numbered from 1, it would lie below that mark and be skipped by a
        // fold from the file.
        lastId = sqlite3_column_int64(count, 1);
    } else {
        error = std::string("cannot read the report log: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(count);
    unfolded.clear();
    round.clear();
    next = 0;
    trimming = false;
    // Empty sums describe the log correctly only when it is empty; otherwise Step first folds
    // everything from the file.
    inMemory = counted && rows == 0;
    return counted;
}

bool ReportLog::Upsert(const LevelDelta& d, std::int64_t through) {
    BindDelta(upsert, d);
    sqlite3_bind_int64(upsert, 15, through);
    return Done(upsert);
}

template <class Work> bool ReportLog::Transaction(bool durable, Work work) {
    const bool unsynced = !durable && fsyncEachCommit;
    // SQLite does not change this setting inside a transaction, so it is switched before BEGIN and
    // put back after COMMIT or ROLLBACK, on failure too.
    if (unsynced) Execute("PRAGMA synchronous=NORMAL");
    bool ok = Execute("BEGIN IMMEDIATE") && work() && Execute("COMMIT");
    if (!ok) {
        // The message is read before ROLLBACK, which would replace it.
        ServerLog::Error(std::string("sqlite: cannot fold the report log: ") + sqlite3_errmsg(db));
        Execute("ROLLBACK");
    }
    if (unsynced) Execute("PRAGMA synchronous=FULL");
    return ok;
}

void ReportLog::Step(Clock::time_point now) {
    if (!inMemory) {
        if (rows > 0) FoldAll(false);
        return;
    }
    // A round under way is finished, folding first and trimming second, before a new one may
    // start, so roundThrough keeps its meaning until its rows are gone.
    if (next < round.size()) return FoldPiece();
    if (trimming) return TrimPiece();
    if (unfolded.empty()) return;
    if (now - lastAppend >= limits.quiet) {
        FoldAll(false); // nobody is waiting
        return;
    }
    if (rows < limits.rows && now - lastRound < limits.every) return;
    // A round: the sums so far, in key order so each upsert finds its page
    // beside the last one's; what arrives from now on waits for the next.
    round.clear();
    for (auto& [key, d] : unfolded)
        round.push_back(d);
    unfolded.clear();
    std::sort(round.begin(), round.end(), LevelOrder);
    next = 0;
    // The sums hold what was committed up to lastId and not yet folded, so that row becomes the
    // mark of every level in the round.
    roundThrough = lastId;
    lastRound = now;
    FoldPiece();
}

void ReportLog::FoldPiece() {
    // With 256 levels a piece, a round of 600 takes three steps: 256, 256 and 88.
    const std::size_t end = std::min(round.size(), next + limits.levelsPerPiece);
    if (!Transaction(false, [&] {
            for (std::size_t i = next; i < end; ++i)
                if (!Upsert(round[i], roundThrough)) return false;
            return true;
        }))
        return; // tried again at the next step
    next = end;
    if (next == round.size()) {
        round.clear();
        next = 0;
        trimming = true;
    }
}

void ReportLog::TrimPiece() {
    std::int64_t removed = 0;
    if (!Transaction(false, [&] {
            // With rows 1 to 20000 covered and 8192 a trim, the pieces end at 8192, 16384 and
            // 20000. A further one removes nothing, which ends the trimming; rows past
            // roundThrough stay.
            sqlite3_bind_int64(trim, 1, roundThrough);
            sqlite3_bind_int64(trim, 2, limits.rowsPerTrim);
            if (!Done(trim)) return false;
            removed = sqlite3_changes64(db);
            return true;
        }))
        return;
    rows = std::max<std::int64_t>(0, rows - removed);
    if (removed == 0) trimming = false;
}

bool ReportLog::FoldAll(bool durable) {
    // In memory, only the part of the round from `next` on is added, since earlier pieces are
    // already in level_stats. A level in both the round and the newer sums is upserted twice, with
    // different rows' figures. Clearing the log in the same transaction keeps any row from being
    // lost or counted again.
    const bool ok = Transaction(durable, [&] {
        if (!inMemory) return Done(foldFromFile) && Done(clear);
        for (std::size_t i = next; i < round.size(); ++i)
            if (!Upsert(round[i], roundThrough)) return false;
        for (const auto& [key, d] : unfolded)
            if (!Upsert(d, lastId)) return false;
        return Done(clear);
    });
    if (!ok) return false;
    // lastId stays as it is, so row numbers go on growing past the marks just written.
    rows = 0;
    unfolded.clear();
    round.clear();
    next = 0;
    trimming = false;
    inMemory = true;
    return true;
}

} // namespace sw
