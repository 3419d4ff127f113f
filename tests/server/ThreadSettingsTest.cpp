// A thread's name and nice value as BeginThread leaves them, including a
// thread started by a raised one (the writer starts the store's threads).
#include "ThreadSettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

int NiceOf(pid_t tid) {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

// CAP_SYS_NICE (bit 23) among the effective capabilities.
bool HasSysNice() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 23) & 1;
    return false;
}

struct Seen {
    std::string name;
    int nice = 0;
    bool raised = false;
    int childNice = 0;
};

// Runs BeginThread(name, raise) on a new thread, which then starts a child
// that begins unraised.
Seen BeginOnNewThread(const char* name, int raise) {
    Seen seen;
    std::thread([&] {
        seen.raised = sw::BeginThread(name, raise);
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        seen.name = buffer;
        seen.nice = NiceOf(gettid());
        std::thread([&] {
            sw::BeginThread("child");
            seen.childNice = NiceOf(gettid());
        }).join();
    }).join();
    return seen;
}

TEST(ThreadSettings, ARaisedThreadIsAboveTheProcessAndWhatItStartsIsNot) {
    const int process = NiceOf(getpid());
    // Whether this process may raise a thread at all (CAP_SYS_NICE, which a
    // container's root may lack, or an RLIMIT_NICE that reaches it) decides
    // what the raised case expects.
    rlimit limit{};
    getrlimit(RLIMIT_NICE, &limit);
    const bool mayRaise = HasSysNice() || limit.rlim_cur == RLIM_INFINITY ||
                          20 - static_cast<int>(limit.rlim_cur) <= process - 10;

    const Seen plain = BeginOnNewThread("sw-plain", 0);
    EXPECT_TRUE(plain.raised);
    EXPECT_EQ(plain.name, "sw-plain");
    EXPECT_EQ(plain.nice, process);
    EXPECT_EQ(plain.childNice, process);

    const Seen raised = BeginOnNewThread("a-name-longer-than-15", 10);
    EXPECT_EQ(raised.name, "a-name-longer-t"); // cut, not refused
    EXPECT_EQ(raised.raised, mayRaise);
    EXPECT_EQ(raised.nice, mayRaise ? process - 10 : process);
    EXPECT_EQ(raised.childNice, process) << "a thread started by a raised one inherits its nice value";
}

} // namespace
