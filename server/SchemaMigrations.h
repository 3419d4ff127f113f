#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace sw {

// One numbered step of a store's schema. Steps only ever get appended: a
// database at version N has had steps 1..N applied, and a server applies the
// ones above that at start. Version 0 is a database without a recorded
// version: empty, or made by a server from before versions were recorded
// (whose table step 1 creates "if not exists", so its rows are kept).
struct SchemaStep {
    int version;
    const char* sql; // may hold several statements
};

// The steps of each backend, in order.
std::span<const SchemaStep> SqliteSchemaSteps();
std::span<const SchemaStep> PostgresSchemaSteps();

// How a backend runs SQL inside the transaction (and lock) it holds while
// migrating: Version() reads the recorded version (0 when none; empty on an
// error), Run() executes one step's statements, Record() stores the version.
// Each returns false / empty with `error` set on failure.
struct SchemaSession {
    std::function<std::optional<int>(std::string& error)> version;
    std::function<bool(const char* sql, std::string& error)> run;
    std::function<bool(int version, std::string& error)> record;
};

// Applies every step above the database's version, in order, and records
// each. A database newer than this server (a rollback after an upgrade)
// is refused: an older server must not write a schema it does not know.
// True when the schema is current; the caller commits, or rolls back on false.
bool MigrateSchema(const SchemaSession& session, std::span<const SchemaStep> steps, std::string& error);

// Whether an open failed on a schema newer than this server's: no retry mends that, so a start that
// meets it stops instead of waiting for the database.
bool SchemaTooNew(const std::string& error);

} // namespace sw
