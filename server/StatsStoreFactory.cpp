/*
 * Chooses the backend from the database name alone: a PostgreSQL URI prefix, or else a SQLite
 * path.
 */
#include "StatsStoreFactory.h"

#include "PostgresStatsStore.h"
#include "SqliteStatsStore.h"

namespace sw {

bool IsPostgresUri(const std::string& db) {
    // Searching backwards from position 0 tests only the start.
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<StatsStore> OpenStatsStore(const std::string& db, bool fsyncEachCommit, std::string& error) {
    if (IsPostgresUri(db)) return PostgresStatsStore::Open(db, error);
    return SqliteStatsStore::Open(db, fsyncEachCommit, error);
}

} // namespace sw
