/*
 * Reads, writes and deletes versioned records, one SQL statement at a time. Each public call binds
 * its arguments as raw bytes; Run then gets a connection from EnsureConnected, sends the statement
 * and waits for the result within a deadline. A conditional change leaves its check to the
 * statement itself, so a result without a row means the condition did not hold, and CurrentVersion
 * looks up what is stored instead. The connection and its retry pause carry over between calls
 * with no lock here, so calls must not overlap.
 */
#include "PostgresSyncStore.h"

#include "PgCalls.h"
#include "ServerLog.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>

namespace sw {

namespace {

// A record may be several megabytes each way.
constexpr auto kCallTimeout = std::chrono::seconds(5);
constexpr auto kConnectTimeout = std::chrono::milliseconds(500);
constexpr auto kFirstBackoff = std::chrono::milliseconds(100);
constexpr auto kMaxBackoff = std::chrono::milliseconds(2000);

// Binary results carry a bigint as eight bytes, highest first, so shifting gives the right value
// whatever the host's byte order. Without the cast to unsigned char, a byte of 0x80 or more could
// be sign-extended and overwrite the bits above it.
std::int64_t BigEndian64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<std::int64_t>(v);
}

// The inverse of BigEndian64, for parameters: 258 becomes six zero bytes, then 1 and 2.
std::string BinaryInt64(std::int64_t value) {
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(7 - i)] =
            static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
    return out;
}

} // namespace

struct PostgresSyncStore::Rows {
    pg::Result result;
    int Count() const { return PQntuples(result.res); }
    std::int64_t Int64(int row, int column) const { return BigEndian64(PQgetvalue(result.res, row, column)); }
};

PostgresSyncStore::~PostgresSyncStore() {
    if (conn) PQfinish(conn);
}

bool PostgresSyncStore::EnsureConnected() {
    if (conn && PQstatus(conn) == CONNECTION_OK) return true;
    if (conn) {
        PQfinish(conn);
        conn = nullptr;
    }
    const auto now = Clock::now();
    if (now < nextConnect) return false; // still pausing after a failed attempt
    std::string why;
    conn = pg::Connect(uri, now + kConnectTimeout, -1, why);
    if (conn) {
        if (backoff.count() > 0) ServerLog::Info("postgresql: sync connection made again");
        backoff = std::chrono::milliseconds(0);
        return true;
    }
    // The pause doubles with each failure in a row: 100, 200, 400, 800, 1600, then 2000 ms. It
    // counts from the end of the attempt, which may itself have used up its 500 ms.
    backoff = std::min<std::chrono::milliseconds>(std::max(kFirstBackoff, backoff * 2), kMaxBackoff);
    nextConnect = Clock::now() + backoff;
    ServerLog::Error("postgresql: sync records: cannot connect: " + why);
    return false;
}

bool PostgresSyncStore::Run(const char* sql, int count, const char* const* values, const int* lengths,
                            Rows& rows) {
    if (!EnsureConnected()) return false;
    // Covers three parameters, the most a statement here takes; a fourth would need a longer
    // array.
    const int formats[3] = {1, 1, 1};
    std::string why;
    if (!PQsendQueryParams(conn, sql, count, nullptr, values, lengths, formats, 1)) {
        why = pg::OneLine(PQerrorMessage(conn));
    } else {
        rows.result = pg::Await(conn, Clock::now() + kCallTimeout, -1, why);
        if (rows.result.Ok()) return true;
        if (rows.result.res) {
            // The statement failed and rolled back; the connection is fine.
            ServerLog::Error("postgresql: sync records: " +
                             pg::OneLine(PQresultErrorMessage(rows.result.res)));
            return false;
        }
    }
    ServerLog::Error("postgresql: sync records: dropping the connection: " + why);
    // Without a result the statement may still be running, and on a kept connection its late reply
    // could be taken for the next statement's.
    PQfinish(conn);
    conn = nullptr;
    return false;
}

SyncOutcome PostgresSyncStore::Read(const SyncCode::Key& key, SyncEntry& record) {
    const char* values[1] = {reinterpret_cast<const char*>(key.data())};
    const int lengths[1] = {static_cast<int>(key.size())};
    Rows rows;
    if (!Run("SELECT version, body FROM sync_records WHERE code_hash = $1", 1, values, lengths, rows))
        return SyncOutcome::Failed;
    if (rows.Count() == 0) return SyncOutcome::NotFound;
    record.version = rows.Int64(0, 0);
    record.body.assign(PQgetvalue(rows.result.res, 0, 1),
                       static_cast<std::size_t>(PQgetlength(rows.result.res, 0, 1)));
    return SyncOutcome::Done;
}

// Asked after a condition failed, so it answers Stale even when there is no record; version 0 then
// tells that case apart, as inserted records start at 1. Being a statement of its own, it may
// already see a later change by another client.
SyncOutcome PostgresSyncStore::CurrentVersion(const SyncCode::Key& key, std::int64_t& version) {
    const char* values[1] = {reinterpret_cast<const char*>(key.data())};
    const int lengths[1] = {static_cast<int>(key.size())};
    Rows rows;
    if (!Run("SELECT version FROM sync_records WHERE code_hash = $1", 1, values, lengths, rows))
        return SyncOutcome::Failed;
    version = rows.Count() > 0 ? rows.Int64(0, 0) : 0;
    return SyncOutcome::Stale;
}

SyncOutcome PostgresSyncStore::Write(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                                     const std::string& body, std::int64_t& version) {
    const std::string expectedText = BinaryInt64(expected.value_or(0));
    const char* values[3] = {reinterpret_cast<const char*>(key.data()), body.data(), expectedText.data()};
    const int lengths[3] = {static_cast<int>(key.size()), static_cast<int>(body.size()), 8};
    Rows rows;
    // Check and change are one statement: of two writers that both expect version 4, one gets 5
    // back and the other no row. With no expected version, an existing record is left as it is,
    // which also gives no row.
    const bool ran =
        expected
            ? Run("UPDATE sync_records SET version = version + 1, body = $2, updated_at = now()"
                  " WHERE code_hash = $1 AND version = $3::bigint RETURNING version",
                  3, values, lengths, rows)
            : Run("INSERT INTO sync_records (code_hash, version, body, updated_at) VALUES ($1, 1, $2, now())"
                  " ON CONFLICT (code_hash) DO NOTHING RETURNING version",
                  2, values, lengths, rows);
    if (!ran) return SyncOutcome::Failed;
    if (rows.Count() == 0) return CurrentVersion(key, version);
    version = rows.Int64(0, 0);
    return SyncOutcome::Done;
}

SyncOutcome PostgresSyncStore::Delete(const SyncCode::Key& key, std::optional<std::int64_t> expected,
                                      std::int64_t& version) {
    const std::string expectedText = BinaryInt64(expected.value_or(0));
    const char* values[2] = {reinterpret_cast<const char*>(key.data()), expectedText.data()};
    const int lengths[2] = {static_cast<int>(key.size()), 8};
    Rows rows;
    const bool ran =
        expected
            ? Run("DELETE FROM sync_records WHERE code_hash = $1 AND version = $2::bigint RETURNING version",
                  2, values, lengths, rows)
            : Run("DELETE FROM sync_records WHERE code_hash = $1 RETURNING version", 1, values, lengths,
                  rows);
    if (!ran) return SyncOutcome::Failed;
    if (rows.Count() > 0) return SyncOutcome::Done;
    if (!expected) return SyncOutcome::NotFound;
    const SyncOutcome current = CurrentVersion(key, version);
    // Version 0 means there was nothing to delete; another version stays Stale, and a failed
    // lookup stays Failed.
    return current == SyncOutcome::Stale && version == 0 ? SyncOutcome::NotFound : current;
}

} // namespace sw
