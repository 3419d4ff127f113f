#include "PgCalls.h"

#include <libpq-fe.h>

#include <cerrno>
#include <poll.h>

namespace sw::pg {

std::string OneLine(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// Waits until `fd` is ready for `events`; false at the deadline, on an
// error, or when `stopFd` (if any) becomes readable.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stopFd) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (stopFd >= 0 && (fds[1].revents & POLLIN)) return false;
        return true; // readable, writable, or an error libpq will report
    }
}

pg_conn* Connect(const std::string& uri, Clock::time_point deadline, int stopFd, std::string& error) {
    pg_conn* conn = PQconnectStart(uri.c_str());
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!WaitFor(PQsocket(conn), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, stopFd)) {
            error = "connecting timed out";
            PQfinish(conn);
            return nullptr;
        }
        state = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = OneLine(PQerrorMessage(conn));
        PQfinish(conn);
        return nullptr;
    }
    PQsetnonblocking(conn, 1);
    // Notices ("relation already exists, skipping") are not errors; keep them
    // out of the log.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        PQclear(res);
        res = std::exchange(other.res, nullptr);
    }
    return *this;
}

Result::~Result() {
    PQclear(res);
}

bool Result::Ok() const {
    const ExecStatusType s = PQresultStatus(res);
    return res && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
}

// Completes what the last PQsend* call started: flushes it and reads every
// result. Gives the first failed result, else the last one; an empty Result
// when the deadline passed or the connection failed (then `error` is set and
// the connection must be dropped: its state is unknown).
Result Await(pg_conn* conn, Clock::time_point deadline, int stopFd, std::string& error) {
    while (true) {
        const int flushed = PQflush(conn);
        if (flushed == 0) break;
        if (flushed < 0 || !WaitFor(PQsocket(conn), POLLOUT | POLLIN, deadline, stopFd)) {
            error = flushed < 0 ? OneLine(PQerrorMessage(conn)) : "no answer in time";
            return {};
        }
        if (!PQconsumeInput(conn)) {
            error = OneLine(PQerrorMessage(conn));
            return {};
        }
    }
    Result kept;
    while (true) {
        while (!PQisBusy(conn)) {
            PGresult* next = PQgetResult(conn);
            if (!next) {
                if (!kept.res) error = OneLine(PQerrorMessage(conn));
                return kept;
            }
            if (!kept.res || kept.Ok())
                kept = Result(next);
            else
                PQclear(next);
        }
        if (!WaitFor(PQsocket(conn), POLLIN, deadline, stopFd)) {
            error = "no answer in time";
            return {};
        }
        if (!PQconsumeInput(conn)) {
            error = OneLine(PQerrorMessage(conn));
            return {};
        }
    }
}

} // namespace sw::pg
