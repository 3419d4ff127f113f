/*
 * Gives a test its own database through short-lived connections: each helper call opens one and
 * finishes it before returning, so session state does not carry over between Exec calls. SetUp
 * records name only after the database has been created, and the destructor relies on that to know
 * whether there is anything to drop.
 */
#include "PgTestDatabase.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// `uri` with its database name replaced.
std::string WithDatabase(const std::string& uri, const std::string& name) {
    const std::size_t hosts = uri.find("://");
    const std::size_t slash = uri.find('/', hosts == std::string::npos ? 0 : hosts + 3);
    if (slash == std::string::npos) return uri + "/" + name;
    const std::size_t query = uri.find('?', slash);
    return uri.substr(0, slash + 1) + name + (query == std::string::npos ? "" : uri.substr(query));
}

// CREATE or DROP DATABASE through SW_PG_URI's own database.
bool AdminExec(const std::string& uri, const std::string& sql, std::string& error) {
    PGconn* conn = PQconnectdb(uri.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    const bool ok = PQstatus(conn) == CONNECTION_OK && PQresultStatus(r) == PGRES_COMMAND_OK;
    // Copied before PQfinish, which frees the connection's message.
    if (!ok) error = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    return ok;
}

} // namespace

void PgTestDatabase::SetUp() {
    const char* base = std::getenv("SW_PG_URI");
    if (!base || !*base) GTEST_SKIP() << "SW_PG_URI is not set";
    serverUri = base;
    // Named per process and test, so that parallel runs and leftovers never meet.
    static unsigned testsSoFar = 0;
    // Process 4321, first test, at time 1700012345 gives sw_test_4321_1_12345. Lowercase letters,
    // digits and underscores need no quoting in SQL.
    const std::string database = "sw_test_" + std::to_string(getpid()) + "_" + std::to_string(++testsSoFar) +
                                 "_" + std::to_string(static_cast<unsigned>(std::time(nullptr)) % 100000u);
    std::string error;
    ASSERT_TRUE(AdminExec(serverUri, "CREATE DATABASE " + database, error)) << error;
    name = database;
    uri = WithDatabase(serverUri, name);
}

PgTestDatabase::~PgTestDatabase() {
    if (name.empty()) return;
    // FORCE ends the connections of servers still running.
    std::string error;
    EXPECT_TRUE(AdminExec(serverUri, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", error)) << error;
}

std::string PgTestDatabase::Exec(const std::string& sql) const {
    PGconn* conn = PQconnectdb(uri.c_str());
    std::string value;
    if (PQstatus(conn) == CONNECTION_OK) {
        // Replaces libpq's default processor, which prints notices to stderr.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr); // "drop cascades to ..."
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQresultErrorMessage(r);
        // The value belongs to r, so it is copied before PQclear; a NULL reads as "".
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) value = PQgetvalue(r, 0, 0);
        PQclear(r);
    } else {
        ADD_FAILURE() << PQerrorMessage(conn);
    }
    PQfinish(conn);
    return value;
}
