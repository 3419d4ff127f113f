#pragma once

#include "StatsStore.h"

#include <memory>
#include <string>

namespace sw {

// Whether `db` names a PostgreSQL database (a "postgresql://" or
// "postgres://" URI) rather than a SQLite file path.
bool IsPostgresUri(const std::string& db);

// Opens the store named by `db`. `fsyncEachCommit` applies to SQLite
// (PostgreSQL follows its own synchronous_commit). On failure returns null
// and sets `error`. The one place that knows every backend.
std::unique_ptr<StatsStore> OpenStatsStore(const std::string& db, bool fsyncEachCommit, std::string& error);

} // namespace sw
