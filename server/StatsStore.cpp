/*
 * Chooses the backend by a case-sensitive match at position 0, so any string without a PostgreSQL
 * scheme is taken as a SQLite path.
 */
#include "StatsStore.h"

#include "PostgresStatsStore.h"
#include "SqliteStatsStore.h"

namespace sw {

std::unique_ptr<StatsStore> StatsStore::Open(const std::string& db, bool fsyncEachCommit,
                                             std::string& error) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
        return PostgresStatsStore::Open(db, error);
    return SqliteStatsStore::Open(db, fsyncEachCommit, error);
}

} // namespace sw
