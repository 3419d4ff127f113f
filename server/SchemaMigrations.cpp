#include "SchemaMigrations.h"

#include <array>

namespace sw {

namespace {

constexpr std::array kSqliteSteps{
    SchemaStep{1, "CREATE TABLE IF NOT EXISTS level_stats ("
                  " pack INTEGER NOT NULL, level INTEGER NOT NULL,"
                  " count INTEGER NOT NULL, sum INTEGER NOT NULL,"
                  " PRIMARY KEY (pack, level)) WITHOUT ROWID"},
    // Players' sync records: the hash of the transfer code, never the code.
    // A rowid table: the bodies run to megabytes.
    SchemaStep{2, "CREATE TABLE IF NOT EXISTS sync_records ("
                  " code_hash BLOB NOT NULL PRIMARY KEY CHECK (length(code_hash) = 32),"
                  " version INTEGER NOT NULL, body BLOB NOT NULL, updated_at INTEGER NOT NULL)"},
    // Reports per band of ink left. Reports stored before this step were
    // never banded: their levels start with every band at 0.
    SchemaStep{3, "ALTER TABLE level_stats ADD COLUMN b0 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b1 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b2 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b3 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b4 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b5 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b6 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b7 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b8 INTEGER NOT NULL DEFAULT 0;"
                  " ALTER TABLE level_stats ADD COLUMN b9 INTEGER NOT NULL DEFAULT 0"},
    // A commit appends its batch here (a page or two of the file) instead of
    // rewriting a page of level_stats per level; the server folds the log
    // into level_stats a piece at a time, each level's row saying up to
    // which log row it holds. level_totals is what they add up to, for
    // anyone reading the file while reports are still in the log.
    SchemaStep{4, "CREATE TABLE IF NOT EXISTS report_log ("
                  " id INTEGER PRIMARY KEY, pack INTEGER NOT NULL, level INTEGER NOT NULL,"
                  " count INTEGER NOT NULL, sum INTEGER NOT NULL,"
                  " b0 INTEGER NOT NULL, b1 INTEGER NOT NULL, b2 INTEGER NOT NULL, b3 INTEGER NOT NULL,"
                  " b4 INTEGER NOT NULL, b5 INTEGER NOT NULL, b6 INTEGER NOT NULL, b7 INTEGER NOT NULL,"
                  " b8 INTEGER NOT NULL, b9 INTEGER NOT NULL);"
                  " ALTER TABLE level_stats ADD COLUMN folded INTEGER NOT NULL DEFAULT 0;"
                  " CREATE VIEW IF NOT EXISTS level_totals AS"
                  " SELECT pack, level, sum(count) AS count, sum(sum) AS sum,"
                  " sum(b0) AS b0, sum(b1) AS b1, sum(b2) AS b2, sum(b3) AS b3, sum(b4) AS b4,"
                  " sum(b5) AS b5, sum(b6) AS b6, sum(b7) AS b7, sum(b8) AS b8, sum(b9) AS b9"
                  " FROM (SELECT pack, level, count, sum, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9"
                  " FROM level_stats UNION ALL"
                  " SELECT r.pack, r.level, r.count, r.sum, r.b0, r.b1, r.b2, r.b3, r.b4, r.b5, r.b6, r.b7,"
                  " r.b8, r.b9 FROM report_log r WHERE r.id > coalesce((SELECT s.folded FROM level_stats s"
                  " WHERE s.pack = r.pack AND s.level = r.level), 0))"
                  " GROUP BY pack, level"},
};

// An earlier server announced each row from a trigger; step 1 removes it
// where it is still there (a batch now announces its rows itself).
constexpr std::array kPostgresSteps{
    SchemaStep{1, "CREATE TABLE IF NOT EXISTS level_stats ("
                  " pack integer NOT NULL, level integer NOT NULL,"
                  " count bigint NOT NULL, sum bigint NOT NULL,"
                  " PRIMARY KEY (pack, level));"
                  " DROP TRIGGER IF EXISTS sw_level_stats_notify ON level_stats;"
                  " DROP FUNCTION IF EXISTS sw_level_stats_notify();"},
    SchemaStep{2, "CREATE TABLE IF NOT EXISTS sync_records ("
                  " code_hash bytea PRIMARY KEY CHECK (octet_length(code_hash) = 32),"
                  " version bigint NOT NULL, body bytea NOT NULL, updated_at timestamptz NOT NULL)"},
    // As for SQLite. A default of 0 lets a server from before the bands go
    // on inserting rows during a rolling upgrade (its reports join no band).
    SchemaStep{3, "ALTER TABLE level_stats ADD COLUMN IF NOT EXISTS b0 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b1 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b2 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b3 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b4 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b5 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b6 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b7 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b8 bigint NOT NULL DEFAULT 0,"
                  " ADD COLUMN IF NOT EXISTS b9 bigint NOT NULL DEFAULT 0"},
};

} // namespace

std::span<const SchemaStep> SqliteSchemaSteps() {
    return kSqliteSteps;
}

std::span<const SchemaStep> PostgresSchemaSteps() {
    return kPostgresSteps;
}

namespace {
constexpr const char* kTooNew = ", newer than this server's ";
} // namespace

bool SchemaTooNew(const std::string& error) {
    return error.find(kTooNew) != std::string::npos;
}

bool MigrateSchema(const SchemaSession& session, std::span<const SchemaStep> steps, std::string& error) {
    const std::optional<int> found = session.version(error);
    if (!found) return false;
    const int latest = steps.empty() ? 0 : steps.back().version;
    if (*found > latest) {
        error = "the database's schema is version " + std::to_string(*found) + kTooNew +
                std::to_string(latest) + ": run a newer server, or restore a backup of the older schema";
        return false;
    }
    for (const SchemaStep& step : steps) {
        if (step.version <= *found) continue;
        if (!session.run(step.sql, error) || !session.record(step.version, error)) {
            error = "schema step " + std::to_string(step.version) + ": " + error;
            return false;
        }
    }
    return true;
}

} // namespace sw
