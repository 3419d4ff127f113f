#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The real scratchword-stats binary as a child process on a free loopback
// port, for tests. The port is read from the server's start-up line.
class StatsServerProcess {
  public:
    StatsServerProcess() = default;
    ~StatsServerProcess(); // SIGKILLs a server still running
    StatsServerProcess(const StatsServerProcess&) = delete;
    StatsServerProcess& operator=(const StatsServerProcess&) = delete;

    // Starts with "--port 0 --report-rate 0 --drain-seconds 0 --threads 4" (without the
    // last unless `fourThreads`) plus `args`; false (with stderr kept) when it exits or
    // prints no start-up line within 10 s.
    bool Start(const std::vector<std::string>& args, bool fourThreads = true);
    // Sends `signal` and waits for the exit; returns the exit status as
    // waitpid() gives it.
    int Stop(int signal);
    // Waits for an exit without sending anything (after a signal sent with
    // Signal()); returns the status as waitpid() gives it.
    int Wait();
    void Signal(int signal) const;
    bool Running() const { return pid > 0; }
    int Port() const { return port; }
    pid_t Pid() const { return pid; }
    long ResidentKiB() const; // VmRSS from /proc, -1 when unknown
    const std::string& StartupLine() const { return startupLine; }
    std::string Stderr() const; // everything the server logged

    // Runs the binary to completion with `args`; returns the exit code and
    // sets `err` to what it printed on stderr.
    static int RunToExit(const std::vector<std::string>& args, std::string& err);

  private:
    pid_t pid = -1;
    int port = 0;
    std::string startupLine;
    int stderrFd = -1; // the child's stderr, an unlinked file
};

// A fresh folder under the system's temp folder, removed with its files.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path; }

  private:
    std::string path;
};
