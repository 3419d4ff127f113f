#include "ServerLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex logMutex;

void WriteLine(std::string_view level, std::string_view what) {
    char stamp[32];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    // Keep a log line a line: control characters from a peer or a driver
    // message must not forge or split entries.
    std::string line;
    line.reserve(what.size() + 48);
    line += stamp;
    line += ' ';
    line += level;
    line += ": ";
    for (char c : what) {
        const auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7f) ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';

    std::lock_guard lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void ServerLog::Error(std::string_view what) {
    WriteLine("error", what);
}

void ServerLog::Rejected(std::string_view what) {
    static std::mutex budgetMutex;
    static time_t second = 0;
    static int linesThisSecond = 0;
    static long suppressed = 0;
    constexpr int kLinesPerSecond = 20;

    long dropped = 0;
    {
        std::lock_guard lock(budgetMutex);
        const time_t now = time(nullptr);
        if (now != second) {
            second = now;
            linesThisSecond = 0;
            dropped = suppressed;
            suppressed = 0;
        }
        if (linesThisSecond >= kLinesPerSecond) {
            ++suppressed;
            return;
        }
        ++linesThisSecond;
    }
    if (dropped > 0) WriteLine("error", std::to_string(dropped) + " more refused requests not logged");
    WriteLine("error", what);
}

void ServerLog::Info(std::string_view what) {
    WriteLine("info", what);
}
