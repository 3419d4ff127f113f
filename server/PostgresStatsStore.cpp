#include "PostgresStatsStore.h"

#include "PgCalls.h"
#include "PostgresSyncStore.h"
#include "SchemaMigrations.h"
#include "ServerLog.h"
#include "ThreadSettings.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sw {

namespace {

using Clock = std::chrono::steady_clock;

// One round trip (a commit, a query) may take this long; past it the
// connection is taken for stalled and dropped, so a report is answered 503
// within a second and shutdown is never held up.
constexpr auto kCallTimeout = std::chrono::milliseconds(700);
constexpr auto kConnectTimeout = std::chrono::milliseconds(500);
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kFirstBackoff = std::chrono::milliseconds(100);
constexpr auto kMaxBackoff = std::chrono::milliseconds(2000);
// An idle listener asks the database this often whether it still answers.
constexpr auto kProbeInterval = std::chrono::seconds(2);

constexpr const char* kChannel = "sw_level_stats";

// A restore (deploy/restore.sh) announces itself on this channel once the
// restored table is committed: every instance then reloads its cache whole,
// since the restored figures may be lower than the ones it holds.
constexpr const char* kReloadChannel = "sw_level_stats_reload";

// Several instances may start at once; the advisory lock, held to the end of
// the transaction, lets one migrate while the others wait, and each then
// finds the schema current.
constexpr const char* kMigrationLockSql =
    "BEGIN; SELECT pg_advisory_xact_lock(7354001);"
    " CREATE TABLE IF NOT EXISTS sw_schema_version (version integer NOT NULL)";

// A notification's payload is capped at 8000 bytes; a payload is closed
// before an entry "pack level count sum b0 .. b9;" (at most 262) could pass it.
constexpr std::size_t kPayloadBytes = 7700;

// Deltas arrive sorted by (pack, level), and unnest keeps that order, so two
// instances committing overlapping batches lock rows in the same order and
// cannot deadlock each other. The new totals come back for this instance's
// own cache.
constexpr const char* kUpsertSql =
    "INSERT INTO level_stats AS s (pack, level, count, sum, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9)"
    " SELECT * FROM unnest($1::integer[], $2::integer[], $3::bigint[], $4::bigint[], $5::bigint[],"
    " $6::bigint[], $7::bigint[], $8::bigint[], $9::bigint[], $10::bigint[], $11::bigint[], $12::bigint[],"
    " $13::bigint[], $14::bigint[])"
    " ON CONFLICT (pack, level) DO UPDATE SET count = s.count + EXCLUDED.count, sum = s.sum + EXCLUDED.sum,"
    " b0 = s.b0 + EXCLUDED.b0, b1 = s.b1 + EXCLUDED.b1, b2 = s.b2 + EXCLUDED.b2, b3 = s.b3 + EXCLUDED.b3,"
    " b4 = s.b4 + EXCLUDED.b4, b5 = s.b5 + EXCLUDED.b5, b6 = s.b6 + EXCLUDED.b6, b7 = s.b7 + EXCLUDED.b7,"
    " b8 = s.b8 + EXCLUDED.b8, b9 = s.b9 + EXCLUDED.b9"
    " RETURNING pack, level, count, sum, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9";
constexpr int kUpsertParams = 4 + static_cast<int>(kInkBands);
constexpr int kRowColumns = 4 + static_cast<int>(kInkBands);

using pg::Await;
using pg::Connect;
using pg::OneLine;
using pg::Result;
using pg::WaitFor;

// Pipeline mode: flushes what was queued up to a PQpipelineSync and reads
// until that sync point, keeping each statement's result in order. False
// when the deadline passed or the connection failed (`error` set; the
// connection must be dropped).
bool AwaitSync(pg_conn* conn, Clock::time_point deadline, std::vector<Result>& results, std::string& error) {
    while (true) {
        const int flushed = PQflush(conn);
        if (flushed == 0) break;
        if (flushed < 0 || !WaitFor(PQsocket(conn), POLLOUT | POLLIN, deadline, -1) ||
            !PQconsumeInput(conn)) {
            error = flushed < 0 ? OneLine(PQerrorMessage(conn)) : "no answer in time";
            return false;
        }
    }
    bool statementDone = true;
    while (true) {
        while (!PQisBusy(conn)) {
            PGresult* next = PQgetResult(conn);
            if (!next) { // the end of one statement's results
                statementDone = true;
                continue;
            }
            if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                return true;
            }
            if (statementDone)
                results.emplace_back(next);
            else
                PQclear(next);
            statementDone = false;
        }
        if (!WaitFor(PQsocket(conn), POLLIN, deadline, -1) || !PQconsumeInput(conn)) {
            error = PQstatus(conn) == CONNECTION_BAD ? OneLine(PQerrorMessage(conn)) : "no answer in time";
            return false;
        }
    }
}

std::string ResultError(const Result& r) {
    return OneLine(PQresultErrorMessage(r.res));
}

void AppendArray(std::string& out, std::int64_t value, bool first) {
    out += first ? '{' : ',';
    out += std::to_string(value);
}

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Applies a notification's payload: entries "pack level count sum b0 .. b9"
// joined by ';'. An entry of four numbers comes from a server from before
// the bands (a rolling upgrade), whose commits leave the bands as they are.
// False when some of it was not ours (the rest is ignored).
bool RaiseFromPayload(LevelCache& cache, const char* text) {
    while (*text) {
        char* end = nullptr;
        long long numbers[kRowColumns] = {};
        int n = 0;
        const char* at = text;
        while (n < kRowColumns) {
            numbers[n] = std::strtoll(at, &end, 10);
            if (end == at) break;
            ++n;
            at = end;
        }
        if ((n != 4 && n != kRowColumns) || (*at != ';' && *at != '\0')) return false; // not ours
        const auto pack = static_cast<std::int32_t>(numbers[0]);
        const auto level = static_cast<std::int32_t>(numbers[1]);
        if (n == 4) {
            cache.RaiseTotals(pack, level, numbers[2], numbers[3]);
        } else {
            LevelStats stats{numbers[2], numbers[3], {}};
            for (std::size_t b = 0; b < kInkBands; ++b)
                stats.bands[b] = numbers[4 + b];
            cache.Raise(pack, level, stats);
        }
        text = *at ? at + 1 : at;
    }
    return true;
}

// Row i of a result of kRowColumns columns, as totals.
LevelDelta RowAt(const PGresult* rows, int i) {
    LevelDelta row{static_cast<std::int32_t>(std::atol(PQgetvalue(rows, i, 0))),
                   static_cast<std::int32_t>(std::atol(PQgetvalue(rows, i, 1))),
                   std::atoll(PQgetvalue(rows, i, 2)), std::atoll(PQgetvalue(rows, i, 3))};
    for (std::size_t b = 0; b < kInkBands; ++b)
        row.bands[b] = std::atoll(PQgetvalue(rows, i, static_cast<int>(4 + b)));
    return row;
}

// The payloads announcing a batch's new totals to the other instances.
std::vector<std::string> Payloads(const PGresult* rows) {
    std::vector<std::string> payloads;
    for (int i = 0; i < PQntuples(rows); ++i) {
        if (payloads.empty() || payloads.back().size() > kPayloadBytes) payloads.emplace_back();
        std::string& p = payloads.back();
        if (!p.empty()) p += ';';
        for (int c = 0; c < kRowColumns; ++c) {
            if (c > 0) p += ' ';
            p += PQgetvalue(rows, i, c);
        }
    }
    return payloads;
}

void RaiseFromRows(LevelCache& cache, const Result& r) {
    for (int i = 0; i < PQntuples(r.res); ++i) {
        const LevelDelta row = RowAt(r.res, i);
        cache.Raise(row.pack, row.level, LevelStats{row.count, row.sum, row.bands});
    }
}

// Runs `sql` (simple protocol, no parameters) to the end; a failed or
// missing result sets `error`.
Result Query(pg_conn* conn, const char* sql, Clock::time_point deadline, int stopFd, std::string& error) {
    if (!PQsendQuery(conn, sql)) {
        error = OneLine(PQerrorMessage(conn));
        return {};
    }
    Result r = Await(conn, deadline, stopFd, error);
    if (r.res && !r.Ok()) error = ResultError(r);
    return r;
}

// The cache from the whole table, replacing what it held (after a restore
// figures may go down). A commit that lands after this snapshot is
// announced to the listener, which applies it after the replacement.
bool Load(pg_conn* conn, LevelCache& cache, Clock::time_point deadline, int stopFd, std::string& error) {
    const std::uint64_t since = cache.Stamp(); // the writer's own commits may race the read
    const Result rows =
        Query(conn, "SELECT pack, level, count, sum, b0, b1, b2, b3, b4, b5, b6, b7, b8, b9 FROM level_stats",
              deadline, stopFd, error);
    if (!rows.Ok()) return false;
    std::vector<LevelDelta> levels;
    levels.reserve(static_cast<std::size_t>(PQntuples(rows.res)));
    for (int i = 0; i < PQntuples(rows.res); ++i)
        levels.push_back(RowAt(rows.res, i));
    cache.Replace(levels, since);
    return true;
}

// LISTEN, then read the whole table: whatever commits after the LISTEN is
// also announced, whatever before is in the table, and both applied twice
// is the same as once.
bool ListenAndLoad(pg_conn* conn, LevelCache& cache, Clock::time_point deadline, int stopFd,
                   std::string& error) {
    if (!Query(conn, "LISTEN sw_level_stats; LISTEN sw_level_stats_reload", deadline, stopFd, error).Ok())
        return false;
    return Load(conn, cache, deadline, stopFd, error);
}

// Brings the schema to this server's version inside one transaction that
// holds the migration lock.
bool Migrate(pg_conn* conn, Clock::time_point deadline, std::string& error) {
    if (!Query(conn, kMigrationLockSql, deadline, -1, error).Ok()) {
        std::string ignored;
        Query(conn, "ROLLBACK", deadline, -1, ignored);
        return false;
    }
    const SchemaSession session{
        [&](std::string& why) -> std::optional<int> {
            const Result r =
                Query(conn, "SELECT coalesce(max(version), 0) FROM sw_schema_version", deadline, -1, why);
            if (!r.Ok() || PQntuples(r.res) != 1) return std::nullopt;
            return std::atoi(PQgetvalue(r.res, 0, 0));
        },
        [&](const char* sql, std::string& why) { return Query(conn, sql, deadline, -1, why).Ok(); },
        [&](int version, std::string& why) {
            const std::string sql = "DELETE FROM sw_schema_version; INSERT INTO sw_schema_version VALUES (" +
                                    std::to_string(version) + ")";
            return Query(conn, sql.c_str(), deadline, -1, why).Ok();
        }};
    if (!MigrateSchema(session, PostgresSchemaSteps(), error) ||
        !Query(conn, "COMMIT", deadline, -1, error).Ok()) {
        std::string ignored;
        Query(conn, "ROLLBACK", deadline, -1, ignored);
        return false;
    }
    return true;
}

bool Prepare(pg_conn* conn, Clock::time_point deadline, std::string& error) {
    if (!PQsendPrepare(conn, "upsert", kUpsertSql, kUpsertParams, nullptr)) {
        error = OneLine(PQerrorMessage(conn));
        return false;
    }
    Result r = Await(conn, deadline, -1, error);
    if (!r.Ok() && r.res) error = ResultError(r);
    return r.Ok();
}

} // namespace

std::unique_ptr<PostgresStatsStore> PostgresStatsStore::Open(const std::string& uri, std::string& error) {
    std::unique_ptr<PostgresStatsStore> store(new PostgresStatsStore());
    store->uri = uri;
    const auto deadline = Clock::now() + kStartTimeout;
    std::string why;
    store->writer = Connect(uri, deadline, -1, why);
    if (!store->writer) {
        error = "cannot connect to postgresql: " + why;
        return nullptr;
    }
    if (!Migrate(store->writer, deadline, why)) {
        error = "cannot prepare the schema in postgresql: " + why;
        return nullptr;
    }
    if (!Prepare(store->writer, deadline, why) || !PQenterPipelineMode(store->writer)) {
        error = "cannot prepare statement in postgresql: " + why;
        return nullptr;
    }

    // The cache is complete before the first fetch is answered.
    pg_conn* listening = Connect(uri, deadline, -1, why);
    if (!listening || !ListenAndLoad(listening, store->cache, deadline, -1, why)) {
        if (listening) PQfinish(listening);
        error = "cannot read level_stats from postgresql: " + why;
        return nullptr;
    }
    store->lastLoad.store(UnixNow());
    store->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    store->listener = std::thread([s = store.get(), listening] {
        BeginThread("sw-pg-listen");
        pg_conn* conn = listening;
        auto backoff = std::chrono::milliseconds(0);
        auto lastHeard = Clock::now();
        while (true) {
            std::uint64_t stop = 0;
            if (::read(s->stopFd, &stop, sizeof stop) == sizeof stop) break;
            std::string failure;
            if (!conn) {
                backoff =
                    std::min<std::chrono::milliseconds>(std::max(kFirstBackoff, backoff * 2), kMaxBackoff);
                pollfd p{s->stopFd, POLLIN, 0};
                if (poll(&p, 1, static_cast<int>(backoff.count())) > 0) break;
                conn = Connect(s->uri, Clock::now() + kConnectTimeout, s->stopFd, failure);
                if (conn &&
                    ListenAndLoad(conn, s->cache, Clock::now() + kCallTimeout * 3, s->stopFd, failure)) {
                    ServerLog::Info("postgresql: listening again, level totals reloaded");
                    s->listenerReconnects.fetch_add(1);
                    s->lastLoad.store(UnixNow());
                    s->listenerHealthy.store(true);
                    backoff = std::chrono::milliseconds(0);
                    lastHeard = Clock::now();
                } else {
                    if (conn) PQfinish(conn);
                    conn = nullptr;
                    continue;
                }
            }
            bool ok = true;
            if (Clock::now() - lastHeard > kProbeInterval) {
                // Idle: make sure the database still answers.
                ok = Query(conn, "SELECT 1", Clock::now() + kCallTimeout, s->stopFd, failure).Ok();
                lastHeard = Clock::now();
            } else if (WaitFor(PQsocket(conn), POLLIN, Clock::now() + std::chrono::milliseconds(250),
                               s->stopFd)) {
                ok = PQconsumeInput(conn) != 0;
                if (!ok) failure = OneLine(PQerrorMessage(conn));
                lastHeard = Clock::now();
            }
            bool reload = false;
            while (ok) {
                PGnotify* note = PQnotifies(conn);
                if (!note) break;
                if (std::strcmp(note->relname, kChannel) == 0 && note->extra) {
                    s->notificationsReceived.fetch_add(1);
                    if (RaiseFromPayload(s->cache, note->extra))
                        s->notificationsApplied.fetch_add(1);
                    else
                        ServerLog::Error("postgresql: a notification not understood: " +
                                         std::string(note->extra).substr(0, 200));
                } else if (std::strcmp(note->relname, kReloadChannel) == 0) {
                    reload = true;
                }
                PQfreemem(note);
            }
            if (ok && reload) {
                ok = Load(conn, s->cache, Clock::now() + kCallTimeout * 3, s->stopFd, failure);
                if (ok) {
                    ServerLog::Info("postgresql: the table was restored, level totals reloaded");
                    s->lastLoad.store(UnixNow());
                }
            }
            if (!ok) {
                std::uint64_t pending = 0;
                if (::read(s->stopFd, &pending, sizeof pending) == sizeof pending) break;
                ServerLog::Error("postgresql: listener connection lost: " +
                                 (failure.empty() ? std::string("no answer") : failure));
                s->listenerHealthy.store(false);
                PQfinish(conn);
                conn = nullptr;
            }
        }
        if (conn) PQfinish(conn);
    });
    return store;
}

PostgresStatsStore::~PostgresStatsStore() {
    if (stopFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopFd, &one, sizeof one);
    }
    if (listener.joinable()) listener.join();
    if (stopFd >= 0) ::close(stopFd);
    if (writer) PQfinish(writer);
}

bool PostgresStatsStore::EnsureWriter() {
    if (writer && PQstatus(writer) == CONNECTION_OK) return true;
    if (writer) {
        PQfinish(writer);
        writer = nullptr;
    }
    const auto now = Clock::now();
    if (now < nextConnect) return false; // still pausing after a failed attempt
    std::string why;
    writer = Connect(uri, now + kConnectTimeout, -1, why);
    if (writer && Prepare(writer, Clock::now() + kCallTimeout, why) && PQenterPipelineMode(writer)) {
        backoff = std::chrono::milliseconds(0);
        ServerLog::Info("postgresql: writer connected again");
        writerReconnects.fetch_add(1);
        return true;
    }
    if (writer) PQfinish(writer);
    writer = nullptr;
    backoff = std::min<std::chrono::milliseconds>(std::max(kFirstBackoff, backoff * 2), kMaxBackoff);
    nextConnect = Clock::now() + backoff;
    ServerLog::Error("postgresql: cannot connect: " + why);
    return false;
}

void PostgresStatsStore::Maintain() {
    if (writer && PQstatus(writer) == CONNECTION_OK) {
        // An idle writer connection is sent nothing; anything readable is
        // the database going away (a restart's "terminating connection", or
        // the close itself). Drop it now rather than fail the next batch.
        pollfd p{PQsocket(writer), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        ServerLog::Error("postgresql: writer connection lost");
        PQfinish(writer);
        writer = nullptr;
    }
    writerHealthy.store(EnsureWriter());
}

bool PostgresStatsStore::CommitBatch(std::span<const LevelDelta> deltas) {
    if (deltas.empty()) return true;
    // One array per column: pack, level, count, sum, b0 .. b9.
    std::array<std::string, kUpsertParams> columns;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        const LevelDelta& d = deltas[i];
        AppendArray(columns[0], d.pack, i == 0);
        AppendArray(columns[1], d.level, i == 0);
        AppendArray(columns[2], d.count, i == 0);
        AppendArray(columns[3], d.sum, i == 0);
        for (std::size_t b = 0; b < kInkBands; ++b)
            AppendArray(columns[4 + b], d.bands[b], i == 0);
    }
    const char* values[kUpsertParams];
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] += '}';
        values[c] = columns[c].c_str();
    }

    // One statement is one transaction. A deadlock or serialisation failure
    // rolled it back whole, so it is safe to send again; a connection lost or
    // stalled mid-statement leaves the outcome unknown, and the batch is
    // reported as failed rather than risk counting it twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!EnsureWriter()) {
            writerHealthy.store(false);
            return false;
        }
        // Two steps in pipeline mode: BEGIN and the upsert go out together,
        // then COMMIT once the upsert has answered. A stall before the COMMIT
        // is sent leaves nothing stored (the dropped connection rolls back),
        // so the 503 it gets is the truth; only a stall in the COMMIT's own
        // round trip leaves the outcome unknown.
        std::string why;
        std::vector<Result> results;
        const auto deadline = Clock::now() + kCallTimeout;
        const bool sent = PQsendQueryParams(writer, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                          PQsendQueryPrepared(writer, "upsert", kUpsertParams, values, nullptr, nullptr, 0) &&
                          PQpipelineSync(writer);
        bool answered = sent && AwaitSync(writer, deadline, results, why);
        const bool upserted = answered && results.size() == 2 && results[0].Ok() && results[1].Ok();
        if (upserted) {
            const Result totals = std::move(results[1]);
            results.clear();
            // The announcement goes out with the commit and only with it.
            const std::vector<std::string> payloads = Payloads(totals.res);
            bool queued = true;
            for (const std::string& payload : payloads) {
                const char* notifyValues[2] = {kChannel, payload.c_str()};
                queued = queued && PQsendQueryParams(writer, "SELECT pg_notify($1, $2)", 2, nullptr,
                                                     notifyValues, nullptr, nullptr, 0);
            }
            answered = queued &&
                       PQsendQueryParams(writer, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
                       PQpipelineSync(writer) && AwaitSync(writer, deadline, results, why);
            const bool allOk =
                answered && results.size() == payloads.size() + 1 &&
                std::all_of(results.begin(), results.end(), [](const Result& r) { return r.Ok(); });
            if (allOk) {
                // The upsert's rows are the totals now committed.
                RaiseFromRows(cache, totals);
                writerHealthy.store(true);
                return true;
            }
        }
        if (!answered) {
            if (why.empty()) why = OneLine(PQerrorMessage(writer));
            ServerLog::Error(std::string("postgresql: batch of ") + std::to_string(deltas.size()) +
                             " levels " + (upserted ? "not confirmed (outcome unknown)" : "not stored") +
                             ", dropping the connection: " + why);
            PQfinish(writer);
            writer = nullptr;
            writerHealthy.store(false);
            return false;
        }
        // A statement failed: the transaction is aborted; end it before anything else.
        const Result* failed = nullptr;
        for (const Result& r : results)
            if (!r.Ok() && PQresultStatus(r.res) != PGRES_PIPELINE_ABORTED) failed = &r;
        const char* state = failed ? PQresultErrorField(failed->res, PG_DIAG_SQLSTATE) : nullptr;
        const std::string error = failed ? ResultError(*failed) : "unexpected reply";
        std::vector<Result> rolledBack;
        std::string ignored;
        if (!PQsendQueryParams(writer, "ROLLBACK", 0, nullptr, nullptr, nullptr, nullptr, 0) ||
            !PQpipelineSync(writer) || !AwaitSync(writer, Clock::now() + kCallTimeout, rolledBack, ignored)) {
            PQfinish(writer);
            writer = nullptr;
        }
        const bool retry = state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
        if (!retry || attempt == 2) {
            ServerLog::Error("postgresql: cannot store reports: " + error);
            writerHealthy.store(writer != nullptr);
            return false;
        }
    }
    return false;
}

std::unique_ptr<StatsReader> PostgresStatsStore::OpenReader() {
    return std::make_unique<CacheReader>(cache);
}

std::unique_ptr<SyncStore> PostgresStatsStore::OpenSyncStore(std::string&) {
    return std::make_unique<PostgresSyncStore>(uri); // connects on its first call
}

StoreStatus PostgresStatsStore::Status() const {
    StoreStatus status;
    status.links.push_back({"writer", writerHealthy.load(), writerReconnects.load()});
    status.links.push_back({"listener", listenerHealthy.load(), listenerReconnects.load()});
    status.cachedLevels = cache.Size();
    status.lastLoad = lastLoad.load();
    status.notifies = true;
    status.notificationsReceived = notificationsReceived.load();
    status.notificationsApplied = notificationsApplied.load();
    return status;
}

std::string PostgresStatsStore::Describe() const {
    return "postgresql";
}

} // namespace sw
