#pragma once

#include <chrono>
#include <string>
#include <utility>

struct pg_conn;
struct pg_result;

namespace sw::pg {

// Non-blocking libpq with a deadline on every call, shared by the stores
// that talk to PostgreSQL: a stalled or lost database costs a caller an
// error within the deadline, never a hung thread.

using Clock = std::chrono::steady_clock;

// A libpq message on one line, without its trailing newline.
std::string OneLine(const char* message);

// Waits until `fd` is ready for `events`; false at the deadline, on an
// error, or when `stopFd` (if any) becomes readable.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stopFd);

// A connection in non-blocking mode with notices silenced; null with `error` set.
pg_conn* Connect(const std::string& uri, Clock::time_point deadline, int stopFd, std::string& error);

// Owns a PGresult.
struct Result {
    pg_result* res = nullptr;
    Result() = default;
    explicit Result(pg_result* r) : res(r) {}
    Result(Result&& other) noexcept : res(std::exchange(other.res, nullptr)) {}
    Result& operator=(Result&& other) noexcept;
    ~Result();
    bool Ok() const;
};

// Completes what the last PQsend* call started: flushes it and reads every
// result. Gives the first failed result, else the last one; an empty Result
// when the deadline passed or the connection failed (then `error` is set and
// the connection must be dropped: its state is unknown).
Result Await(pg_conn* conn, Clock::time_point deadline, int stopFd, std::string& error);

} // namespace sw::pg
