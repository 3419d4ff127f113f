/*
 * Keeps versioned bodies in one table through four statements that are prepared once and reused by
 * every call. Each public call takes the shared mutex, binds, steps, then resets and clears the
 * statement before it lets go. Writes and conditional deletes are compare-and-swap on the version:
 * the SQL holds the condition, and a statement that returns no row changed nothing. Current then
 * reads the version that stood in the way, under the same hold of the mutex.
 */
#include "SqliteSyncStore.h"

#include "ServerLog.h"

#include <chrono>
#include <sqlite3.h>

namespace sw {

namespace {

std::int64_t UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the key must stay alive until
// the bindings are cleared.
void BindKey(sqlite3_stmt* s, const SyncCode::Key& key) {
    sqlite3_bind_blob(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

} // namespace

std::unique_ptr<SqliteSyncStore> SqliteSyncStore::Open(sqlite3* db, std::mutex& dbMutex, std::string& error) {
    // The store is declared before the lock, so on a failed return the lock is released first. The
    // other order would deadlock, because the destructor takes the same mutex.
    std::unique_ptr<SqliteSyncStore> store(new SqliteSyncStore(db, dbMutex));
    std::lock_guard lock(dbMutex);
    // RETURNING yields a row only when the write happened. With version 4 stored, an update
    // expecting 4 returns 5, and one expecting 3 returns nothing.
    const struct {
        sqlite3_stmt** statement;
        const char* sql;
    } statements[] = {
        {&store->read, "SELECT version, body FROM sync_records WHERE code_hash = ?1"},
        {&store->create,
         "INSERT INTO sync_records (code_hash, version, body, updated_at) VALUES (?1, 1, ?2, ?3)"
         " ON CONFLICT (code_hash) DO NOTHING RETURNING version"},
        {&store->update, "UPDATE sync_records SET version = version + 1, body = ?2, updated_at = ?3"
                         " WHERE code_hash = ?1 AND version = ?4 RETURNING version"},
        {&store->remove, "DELETE FROM sync_records WHERE code_hash = ?1 AND (?2 IS NULL OR version = ?2)"
                         " RETURNING version"},
    };
    for (const auto& s : statements) {
        if (sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.statement, nullptr) != SQLITE_OK) {
            error = std::string("cannot prepare the sync statements: ") + sqlite3_errmsg(db);
            return nullptr;
        }
    }
    return store;
}

SqliteSyncStore::~SqliteSyncStore() {
    std::lock_guard lock(dbMutex);
    // Finalizing a null statement does nothing, so a store whose Open failed halfway can be
    // destroyed too.
    for (sqlite3_stmt* s : {read, create, update, remove})
        sqlite3_finalize(s);
}

bool SqliteSyncStore::Step(sqlite3_stmt* statement, bool& gotRow, std::int64_t& version) {
    gotRow = false;
    int rc;
    // Stepping on past the row finishes the statement. The autocommit happens at its end, so a
    // failed commit shows only in the last result code.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!gotRow) version = sqlite3_column_int64(statement, 0);
        gotRow = true;
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) ServerLog::Error(std::string("sqlite: sync records: ") + sqlite3_errmsg(db));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

SyncOutcome SqliteSyncStore::Read(const SyncCode::Key& key, SyncEntry& record) {
    std::lock_guard lock(dbMutex);
    BindKey(read, key);
    const int rc = sqlite3_step(read);
    SyncOutcome outcome = SyncOutcome::NotFound;
    if (rc == SQLITE_ROW) {
        record.version = sqlite3_column_int64(read, 0);
        // SQLite returns a null pointer for an empty blob, hence the length of 0. The bytes are
        // copied out here because the reset ends the pointer's life.
        const void* body = sqlite3_column_blob(read, 1);
        record.body.assign(static_cast<const char*>(body),
                           body ? static_cast<std::size_t>(sqlite3_column_bytes(read, 1)) : 0);
        outcome = SyncOutcome::Done;
    } else if (rc != SQLITE_DONE) {
        ServerLog::Error(std::string("sqlite: sync records: ") + sqlite3_errmsg(db));
        outcome = SyncOutcome::Failed;
    }
    sqlite3_reset(read);
    sqlite3_clear_bindings(read);
    return outcome;
}

SyncOutcome SqliteSyncStore::Current(const SyncCode::Key& key, std::int64_t& version) {
    // Called with the mutex held.
    sqlite3_stmt* s = read;
    BindKey(s, key);
    const int rc = sqlite3_step(s);
    // Versions start at 1, so 0 can stand for no record.
    version = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ServerLog::Error(std::string("sqlite: sync records: ") + sqlite3_errmsg(db));
        return SyncOutcome::Failed;
    }
    return SyncOutcome::Stale;
}

SyncOutcome SqliteSyncStore::Write(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                                   const std::string& body, std::int64_t& version) {
    std::lock_guard lock(dbMutex);
    // Without an expected version this only creates; it never overwrites an existing record.
    sqlite3_stmt* s = expected ? update : create;
    BindKey(s, key);
    // An empty body is still a value, not NULL.
    sqlite3_bind_blob64(s, 2, body.empty() ? "" : body.data(), body.size(), SQLITE_STATIC);
    sqlite3_bind_int64(s, 3, UnixSeconds());
    if (expected) sqlite3_bind_int64(s, 4, *expected);
    bool gotRow = false;
    // One statement in autocommit mode is one transaction: committed, and
    // with synchronous=FULL fsynced, when the step returns.
    if (!Step(s, gotRow, version)) return SyncOutcome::Failed;
    if (gotRow) return SyncOutcome::Done;
    // No row means the key was taken, the version differed or the record is gone. Expecting 3 with
    // 5 stored gives Stale and version 5; with no record, Stale and 0.
    return Current(key, version);
}

SyncOutcome SqliteSyncStore::Delete(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                                    std::int64_t& version) {
    std::lock_guard lock(dbMutex);
    BindKey(remove, key);
    // Left unbound, ?2 is NULL and the delete matches every version.
    if (expected) sqlite3_bind_int64(remove, 2, *expected);
    bool gotRow = false;
    std::int64_t deleted = 0;
    if (!Step(remove, gotRow, deleted)) return SyncOutcome::Failed;
    if (gotRow) return SyncOutcome::Done;
    // An unconditional delete misses only when there is no record.
    if (!expected) return SyncOutcome::NotFound;
    const SyncOutcome current = Current(key, version);
    return current == SyncOutcome::Stale && version == 0 ? SyncOutcome::NotFound : current;
}

} // namespace sw
