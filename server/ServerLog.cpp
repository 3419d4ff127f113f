/*
 * Formats each event as one logfmt line and writes it to stderr under a process-wide mutex. The
 * public calls hand a list of key and value views to WriteLine, which stamps the time, escapes
 * values through AppendValue and writes the finished line in one go. Refused and Rejected first
 * ask RefusalBudget and share its 20 lines a second; Error and Info are not capped.
 */
#include "ServerLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace sw {

namespace {

std::mutex logMutex;

// A value as logfmt writes it: bare when it is one plain word, else quoted
// with \" and \\ escaped. Control characters from a peer or a driver message
// become spaces, so they cannot forge or split entries.
void AppendValue(std::string& line, std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\n' || value.back() == '\r'))
        value.remove_suffix(1);
    // A value that was only spaces is empty by now and must be quoted, giving key="" rather than a
    // dangling key=.
    bool bare = !value.empty();
    for (char c : value) {
        // Unsigned, so that UTF-8 bytes such as 0xC3 compare as 195 and not as negative numbers,
        // which would pass for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '=' || c == '\\') bare = false;
    }
    if (bare) {
        line += value;
        return;
    }
    line += '"';
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else {
            line += (u < 0x20 || u == 0x7f) ? ' ' : c;
        }
    }
    line += '"';
}

// Holds views only, so the strings behind them must outlive the WriteLine call; callers keep
// converted numbers in a local for that.
struct Field {
    std::string_view key;
    std::string_view value;
};

void WriteLine(std::string_view level, std::initializer_list<Field> fields) {
    char stamp[40];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    const std::size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds are padded to three digits: 45000000 ns becomes 45 and prints as .045Z.
    std::snprintf(stamp + n, sizeof stamp - n, ".%03ldZ", now.tv_nsec / 1000000);

    std::string line;
    line.reserve(160);
    line += "time=";
    line += stamp;
    line += " level=";
    line += level;
    for (const Field& f : fields) {
        if (f.value.empty()) continue;
        line += ' ';
        line += f.key;
        line += '=';
        AppendValue(line, f.value);
    }
    line += '\n';

    // Taken only for the write, so formatting runs in parallel. The time was read earlier, so
    // lines of different threads may land slightly out of time order.
    std::lock_guard lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// True when this refusal may be written; writes the count of those dropped
// before it, once a second.
bool RefusalBudget() {
    static std::mutex budgetMutex;
    static time_t second = 0;
    static int linesThisSecond = 0;
    static long suppressed = 0;
    constexpr int kLinesPerSecond = 20;

    long dropped = 0;
    {
        std::lock_guard lock(budgetMutex);
        const time_t now = time(nullptr);
        // With 50 refusals in one second, 20 pass and 30 are counted; the first refusal of a later
        // second takes the 30 and resets both counters. Until one comes, the count stays
        // unreported.
        if (now != second) {
            second = now;
            linesThisSecond = 0;
            dropped = suppressed;
            suppressed = 0;
        }
        if (linesThisSecond >= kLinesPerSecond) {
            ++suppressed;
            return false;
        }
        ++linesThisSecond;
    }
    // Runs after budgetMutex is released, so no thread waits for stderr while holding it. This
    // extra line is not charged to the budget.
    if (dropped > 0) {
        const std::string count = std::to_string(dropped);
        WriteLine("warn", {{"event", "refused-unlogged"}, {"count", count}});
    }
    return true;
}

} // namespace

void ServerLog::Error(std::string_view what) {
    WriteLine("error", {{"event", "error"}, {"msg", what}});
}

void ServerLog::Info(std::string_view what) {
    WriteLine("info", {{"msg", what}});
}

void ServerLog::Refused(int status, std::string_view peer, std::string_view request, std::string_view why) {
    // Asked before any formatting, so a dropped refusal costs little more than the counter.
    if (!RefusalBudget()) return;
    const std::string code = std::to_string(status);
    WriteLine("warn",
              {{"event", "refused"}, {"status", code}, {"peer", peer}, {"request", request}, {"msg", why}});
}

void ServerLog::Rejected(std::string_view what) {
    if (!RefusalBudget()) return;
    WriteLine("warn", {{"event", "refused"}, {"msg", what}});
}

} // namespace sw
