#include "PostgresStatsStore.h"

#include "ServerLog.h"

#include <libpq-fe.h>

#include <cstring>
#include <string_view>

namespace sw {

namespace {

constexpr const char* kSelectSql = "SELECT count, sum FROM level_stats WHERE pack = $1 AND level = $2";

// Deltas arrive sorted by (pack, level), and unnest keeps that order, so two
// instances committing overlapping batches lock rows in the same order and
// cannot deadlock each other.
constexpr const char* kUpsertSql =
    "INSERT INTO level_stats AS s (pack, level, count, sum)"
    " SELECT * FROM unnest($1::integer[], $2::integer[], $3::bigint[], $4::bigint[])"
    " ON CONFLICT (pack, level) DO UPDATE SET count = s.count + EXCLUDED.count, sum = s.sum + EXCLUDED.sum";

std::string OneLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

pg_conn* Connect(const std::string& uri, std::string& error) {
    pg_conn* conn = PQconnectdb(uri.c_str());
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = OneLine(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    // Notices ("relation already exists, skipping") are not errors; keep them
    // out of the log.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

bool Prepare(pg_conn* conn, const char* name, const char* sql, std::string& error) {
    PGresult* res = PQprepare(conn, name, sql, 0, nullptr);
    const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) error = OneLine(PQerrorMessage(conn));
    PQclear(res);
    return ok;
}

// A dropped connection is re-opened before a statement is sent, never after,
// so a statement is never sent twice.
bool EnsureConnected(pg_conn* conn, const char* name, const char* sql) {
    if (PQstatus(conn) == CONNECTION_OK) return true;
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK) {
        ServerLog::Error("postgresql: reconnect failed: " + OneLine(PQerrorMessage(conn)));
        return false;
    }
    std::string error;
    if (!Prepare(conn, name, sql, error)) {
        ServerLog::Error("postgresql: prepare failed: " + error);
        return false;
    }
    return true;
}

class PostgresReader final : public StatsReader {
  public:
    explicit PostgresReader(pg_conn* conn) : conn(conn) {}
    ~PostgresReader() override { PQfinish(conn); }

    std::optional<LevelStats> Fetch(std::int32_t pack, std::int32_t level) override {
        // A read is safe to repeat, so one retry covers a connection that
        // the database dropped while idle.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!EnsureConnected(conn, "fetch", kSelectSql)) return std::nullopt;
            const std::string packText = std::to_string(pack);
            const std::string levelText = std::to_string(level);
            const char* values[2] = {packText.c_str(), levelText.c_str()};
            PGresult* res = PQexecPrepared(conn, "fetch", 2, values, nullptr, nullptr, 0);
            if (PQresultStatus(res) == PGRES_TUPLES_OK) {
                LevelStats stats;
                if (PQntuples(res) == 1) {
                    stats.count = std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10);
                    stats.sum = std::strtoll(PQgetvalue(res, 0, 1), nullptr, 10);
                }
                PQclear(res);
                return stats;
            }
            const std::string error = OneLine(PQerrorMessage(conn));
            PQclear(res);
            if (PQstatus(conn) == CONNECTION_OK || attempt == 1) {
                ServerLog::Error("postgresql: fetch failed: " + error);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

  private:
    pg_conn* conn;
};

void AppendArray(std::string& out, std::int64_t value, bool first) {
    out += first ? '{' : ',';
    out += std::to_string(value);
}

} // namespace

std::unique_ptr<PostgresStatsStore> PostgresStatsStore::Open(const std::string& uri, std::string& error) {
    std::unique_ptr<PostgresStatsStore> store(new PostgresStatsStore());
    store->uri = uri;
    std::string why;
    store->writer = Connect(uri, why);
    if (!store->writer) {
        error = "cannot connect to postgresql: " + why;
        return nullptr;
    }
    // Several instances may start at once; the advisory lock keeps their
    // CREATE TABLE IF NOT EXISTS from racing on the catalogue.
    PGresult* res = PQexec(store->writer, "BEGIN; SELECT pg_advisory_xact_lock(7354001);"
                                          " CREATE TABLE IF NOT EXISTS level_stats ("
                                          " pack integer NOT NULL, level integer NOT NULL,"
                                          " count bigint NOT NULL, sum bigint NOT NULL,"
                                          " PRIMARY KEY (pack, level));"
                                          " COMMIT;");
    const bool created = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    if (!created) {
        error = "cannot create table in postgresql: " + OneLine(PQerrorMessage(store->writer));
        return nullptr;
    }
    if (!Prepare(store->writer, "upsert", kUpsertSql, why)) {
        error = "cannot prepare statement in postgresql: " + why;
        return nullptr;
    }
    return store;
}

PostgresStatsStore::~PostgresStatsStore() {
    if (writer) PQfinish(writer);
}

bool PostgresStatsStore::CommitBatch(std::span<const LevelDelta> deltas) {
    if (deltas.empty()) return true;
    std::string packs, levels, counts, sums;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        AppendArray(packs, deltas[i].pack, i == 0);
        AppendArray(levels, deltas[i].level, i == 0);
        AppendArray(counts, deltas[i].count, i == 0);
        AppendArray(sums, deltas[i].sum, i == 0);
    }
    packs += '}';
    levels += '}';
    counts += '}';
    sums += '}';
    const char* values[4] = {packs.c_str(), levels.c_str(), counts.c_str(), sums.c_str()};

    // One statement is one transaction. A deadlock or serialisation failure
    // rolled it back whole, so it is safe to send again; a connection lost
    // mid-statement leaves the outcome unknown, and the batch is reported as
    // failed rather than risk counting it twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!EnsureConnected(writer, "upsert", kUpsertSql)) return false;
        PGresult* res = PQexecPrepared(writer, "upsert", 4, values, nullptr, nullptr, 0);
        if (PQresultStatus(res) == PGRES_COMMAND_OK) {
            PQclear(res);
            return true;
        }
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        const bool retry = state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
        const std::string error = OneLine(PQerrorMessage(writer));
        PQclear(res);
        if (!retry || attempt == 2) {
            ServerLog::Error("postgresql: cannot store reports: " + error);
            return false;
        }
    }
    return false;
}

std::unique_ptr<StatsReader> PostgresStatsStore::OpenReader() {
    std::string error;
    pg_conn* conn = Connect(uri, error);
    if (!conn) {
        ServerLog::Error("postgresql: cannot connect: " + error);
        return nullptr;
    }
    if (!Prepare(conn, "fetch", kSelectSql, error)) {
        ServerLog::Error("postgresql: prepare failed: " + error);
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PostgresReader>(conn);
}

std::string PostgresStatsStore::Describe() const {
    return "postgresql";
}

} // namespace sw
