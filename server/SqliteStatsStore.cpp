#include "SqliteStatsStore.h"

#include "SchemaMigrations.h"
#include "ServerLog.h"
#include "SqliteSyncStore.h"
#include "ThreadSettings.h"

#include <chrono>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace sw {

std::unique_ptr<SqliteStatsStore> SqliteStatsStore::Open(const std::string& path, bool fsyncEachCommit,
                                                         std::string& error) {
    std::unique_ptr<SqliteStatsStore> store(new SqliteStatsStore());
    store->path = path;

    // SQLite's own locks are POSIX record locks; flock() is a separate lock
    // on Linux, so this one does not disturb them. It stays open until after
    // sqlite3_close(): closing any descriptor of the file would drop SQLite's.
    store->lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (store->lockFd < 0) {
        error = "cannot open database file " + path;
        return nullptr;
    }
    if (flock(store->lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = "database file " + path + " is in use by another server";
        return nullptr;
    }

    if (sqlite3_open_v2(path.c_str(), &store->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error =
            "cannot open database " + path + ": " + (store->db ? sqlite3_errmsg(store->db) : "out of memory");
        return nullptr;
    }
    // Another process holding the file's write lock (a backup, an operator's
    // sqlite3 shell) makes a batch wait this long, then fail with 503.
    sqlite3_busy_timeout(store->db, 1000);

    // WAL keeps commits to one sequential write; FULL makes each commit
    // survive a power cut, which group commit keeps affordable. NORMAL
    // still survives a crash of the process, not of the machine.
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        fsyncEachCommit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
    };
    for (const char* sql : setup) {
        if (!store->Execute(sql)) {
            error = "cannot prepare database " + path + ": " + sqlite3_errmsg(store->db);
            return nullptr;
        }
    }
    if (!store->Migrate(error)) {
        error = "cannot prepare database " + path + ": " + error;
        return nullptr;
    }
    if (!store->Reload(error)) {
        error = "cannot read database: " + error;
        return nullptr;
    }

    store->log = ReportLog::Open(store->db, fsyncEachCommit, error, ReportLog::Limits{});
    if (!store->log) return nullptr;
    // A log left by a stop that could not fold it (a kill) is folded now.
    if (store->log->Rows() > 0 && !store->log->FoldAll(true)) {
        error = std::string("cannot fold the report log: ") + sqlite3_errmsg(store->db);
        return nullptr;
    }
    store->checkpointer = SqliteCheckpointer::Start(store->db, path, error);
    if (!store->checkpointer) return nullptr;
    store->watcher = std::thread([s = store.get()] { s->WatchForRestores(); });
    return store;
}

SqliteStatsStore::~SqliteStatsStore() {
    if (watcher.joinable()) {
        {
            std::lock_guard lock(stopMutex);
            stopping = true;
        }
        stopSignal.notify_all();
        watcher.join();
    }
    // The file is left with its log folded where it can be; what is left
    // (a failure) is folded by the next start.
    if (log && log->Rows() > 0) log->FoldAll(true);
    log.reset();
    checkpointer.reset();
    if (db) sqlite3_close(db);
    if (lockFd >= 0) ::close(lockFd);
}

// Keeps no error text; callers read sqlite3_errmsg() before they run anything else on the
// connection.
bool SqliteStatsStore::Execute(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteStatsStore::Migrate(std::string& error) {
    if (!Execute("BEGIN IMMEDIATE")) {
        error = sqlite3_errmsg(db);
        return false;
    }
    const SchemaSession session{[this](std::string& why) -> std::optional<int> {
                                    sqlite3_stmt* read = nullptr;
                                    std::optional<int> version;
                                    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) ==
                                            SQLITE_OK &&
                                        sqlite3_step(read) == SQLITE_ROW)
                                        version = sqlite3_column_int(read, 0);
                                    else
                                        why = sqlite3_errmsg(db);
                                    sqlite3_finalize(read);
                                    return version;
                                },
                                [this](const char* sql, std::string& why) {
                                    if (Execute(sql)) return true;
                                    why = sqlite3_errmsg(db);
                                    return false;
                                },
                                [this](int version, std::string& why) {
                                    // A pragma takes no bound parameters; the version is our own number.
                                    if (Execute(("PRAGMA user_version = " + std::to_string(version)).c_str()))
                                        return true;
                                    why = sqlite3_errmsg(db);
                                    return false;
                                }};
    if (!MigrateSchema(session, SqliteSchemaSteps(), error)) {
        Execute("ROLLBACK");
        return false;
    }
    if (!Execute("COMMIT")) {
        error = sqlite3_errmsg(db);
        Execute("ROLLBACK");
        return false;
    }
    return true;
}

bool SqliteStatsStore::Reload(std::string& error) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT pack, level, count, sum, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9"
                           " FROM level_totals",
                           -1, &select, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    std::vector<LevelDelta> rows;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        LevelDelta& row =
            rows.emplace_back(LevelDelta{static_cast<std::int32_t>(sqlite3_column_int64(select, 0)),
                                         static_cast<std::int32_t>(sqlite3_column_int64(select, 1)),
                                         sqlite3_column_int64(select, 2), sqlite3_column_int64(select, 3)});
        for (std::size_t b = 0; b < kInkBands; ++b)
            row.bands[b] = sqlite3_column_int64(select, static_cast<int>(4 + b));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // A restored file brings its own log.
    if (log && !log->Recount(error)) return false;
    cache.Replace(rows, cache.Stamp()); // under dbMutex: no commit races the read
    loadedAt.store(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    return true;
}

std::optional<std::int64_t> SqliteStatsStore::DataVersion() {
    sqlite3_stmt* read = nullptr;
    std::optional<std::int64_t> version;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int64(read, 0);
    sqlite3_finalize(read);
    return version;
}

void SqliteStatsStore::WatchForRestores() {
    BeginThread("sw-restores");
    std::optional<std::int64_t> seen;
    {
        std::lock_guard lock(dbMutex);
        seen = DataVersion();
    }
    std::unique_lock stopLock(stopMutex);
    while (!stopSignal.wait_for(stopLock, kRestoreCheckInterval, [this] { return stopping; })) {
        std::lock_guard lock(dbMutex);
        const std::optional<std::int64_t> now = DataVersion();
        if (!now || now == seen) continue;
        // Another connection changed the file: a restore (or an operator's
        // edit). Our own commits do not move this number.
        std::string why;
        if (Reload(why)) {
            seen = now;
            ServerLog::Info("sqlite: the database was changed from outside, level totals reloaded");
        } else {
            ServerLog::Error("sqlite: cannot reload level totals: " + why);
        }
    }
}

bool SqliteStatsStore::CommitBatch(std::span<const LevelDelta> deltas) {
    std::lock_guard lock(dbMutex);
    const bool committed = Commit(deltas);
    healthy.store(committed);
    return committed;
}

bool SqliteStatsStore::Commit(std::span<const LevelDelta> deltas) {
    if (!Execute("BEGIN IMMEDIATE")) {
        ServerLog::Error(std::string("sqlite: cannot begin: ") + sqlite3_errmsg(db));
        return false;
    }
    if (!log->Append(deltas)) {
        ServerLog::Error(std::string("sqlite: cannot store reports: ") + sqlite3_errmsg(db));
        Execute("ROLLBACK");
        return false;
    }
    if (!Execute("COMMIT")) {
        ServerLog::Error(std::string("sqlite: cannot commit: ") + sqlite3_errmsg(db));
        Execute("ROLLBACK");
        return false;
    }
    cache.Add(deltas);
    log->Committed(deltas, std::chrono::steady_clock::now());
    return true;
}

std::unique_ptr<StatsReader> SqliteStatsStore::OpenReader() {
    // Readers work from the cache and do not touch the connection, which was opened without
    // SQLite's own mutex.
    return std::make_unique<CacheReader>(cache);
}

std::unique_ptr<SyncStore> SqliteStatsStore::OpenSyncStore(std::string& error) {
    return SqliteSyncStore::Open(db, dbMutex, error);
}

void SqliteStatsStore::Maintain() {
    std::lock_guard lock(dbMutex); // the watcher uses the connection too
    log->Step(std::chrono::steady_clock::now());
    if (checkpointer) checkpointer->CatchUp();
}

StoreStatus SqliteStatsStore::Status() const {
    StoreStatus status;
    status.links.push_back({"writer", healthy.load(), 0});
    status.cachedLevels = cache.Size();
    status.lastLoad = loadedAt.load();
    return status;
}

std::string SqliteStatsStore::Describe() const {
    return "sqlite " + path;
}

} // namespace sw
