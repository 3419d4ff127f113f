#pragma once

#include "SyncStore.h"

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sw {

// The sync records in the SQLite file, table sync_records, on the reports'
// own connection (under its mutex): the process holds the file's only
// writer, and a second connection's commits would look to the reports'
// store like a restore from outside. Each write is one transaction,
// committed (fsynced with --sync full) before it returns Done.
class SqliteSyncStore final : public SyncStore {
  public:
    // `db` and `dbMutex` are the reports' store's and must outlive this.
    static std::unique_ptr<SqliteSyncStore> Open(sqlite3* db, std::mutex& dbMutex, std::string& error);
    ~SqliteSyncStore() override;

    SyncOutcome Read(const SyncCode::Key& key, SyncEntry& record) override;
    SyncOutcome Write(const SyncCode::Key& key, std::optional<std::int64_t> expected, const std::string& body,
                      std::int64_t& version) override;
    SyncOutcome Delete(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                       std::int64_t& version) override;

  private:
    SqliteSyncStore(sqlite3* db, std::mutex& dbMutex) : db(db), dbMutex(dbMutex) {}
    // Runs `statement` to its end; the first row's column 0 into `version`
    // when there is one. False (logged) on an error.
    bool Step(sqlite3_stmt* statement, bool& gotRow, std::int64_t& version);
    SyncOutcome Current(const SyncCode::Key& key, std::int64_t& version);

    sqlite3* db;
    std::mutex& dbMutex;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* create = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* remove = nullptr;
};

} // namespace sw
