/*
 * Forks and execs the server binary, scans its stdout for the address it listens on, and sends its
 * stderr to a temporary file that can still be read after the exit. A start records the child's
 * pid, port and stderr descriptor; signalling and waiting act on that pid until the child is
 * reaped and the pid goes back to -1. The same object can then be started again. The one-shot run
 * keeps its child apart from this state.
 */
#include "StatsServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// mkstemp()/mkdtemp() templates in the system's temp folder.
std::string TempTemplate(const char* stem) {
    return (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
}

// The pointers lead into the strings of `args`, so that vector must stay alive and unchanged until
// execv() has run. execv() finds the end of the list by the null pointer.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A file for a child's stderr, already unlinked: nothing is left in the temp folder however the
// test ends (a crash or a timeout's kill included). -1 when none could be made.
int AnonymousFile() {
    std::string path = TempTemplate("sw-stats-stderr");
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
    return fd;
}

// pread() takes its own offset. The child's stderr shares one file offset with this descriptor, so
// a plain read() or lseek() here would move the place where the child writes next.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

} // namespace

StatsServerProcess::~StatsServerProcess() {
    if (pid > 0) Stop(SIGKILL);
    if (stderrFd >= 0) ::close(stderrFd);
}

bool StatsServerProcess::Start(const std::vector<std::string>& extra, bool fourThreads) {
    // No report limit unless a test sets one: bursts from one address are the point of most tests.
    std::vector<std::string> args = {SW_STATS_BINARY,   "--port", "0", "--report-rate", "0",
                                     "--drain-seconds", "0"};
    if (fourThreads) args.insert(args.end(), {"--threads", "4"});
    args.insert(args.end(), extra.begin(), extra.end());

    // A restart logs into a fresh file of its own.
    if (stderrFd >= 0) ::close(stderrFd);
    stderrFd = AnonymousFile();
    if (stderrFd < 0) return false;
    const int errFd = stderrFd;
    int out[2];
    // Close-on-exec drops both pipe ends in the child, while the copy dup2() puts on stdout lacks
    // that flag. With the parent's write end closed as well, read() can return 0 once the child is
    // gone.
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv = Argv(args);
    pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);

    // Read the start-up line: "... listening on 127.0.0.1:PORT (...)".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    startupLine = line;
    const std::size_t at = line.find("listening on ");
    const std::size_t colon = at == std::string::npos ? std::string::npos : line.find(' ', at + 13);
    if (colon == std::string::npos) {
        Stop(SIGKILL);
        return false;
    }
    const std::string address = line.substr(at + 13, colon - at - 13);
    port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
    return port > 0;
}

int StatsServerProcess::Stop(int signal) {
    Signal(signal);
    return Wait();
}

void StatsServerProcess::Signal(int signal) const {
    // With a pid of -1, kill() would signal every process this user may signal.
    if (pid > 0) ::kill(pid, signal);
}

int StatsServerProcess::Wait() {
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A reaped pid can be reused by the system, so it is forgotten here and no later signal can
    // reach a stranger.
    pid = -1;
    return status;
}

long StatsServerProcess::ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // A line such as "VmRSS:    5120 kB" gives 5120: atol() skips the blanks after the
    // six-character label and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string StatsServerProcess::Stderr() const {
    return stderrFd < 0 ? std::string() : ReadAll(stderrFd);
}

int StatsServerProcess::RunToExit(const std::vector<std::string>& extra, std::string& err) {
    std::vector<std::string> args = {SW_STATS_BINARY};
    args.insert(args.end(), extra.begin(), extra.end());
    const int errFd = AnonymousFile();
    std::vector<char*> argv = Argv(args);
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A server that starts instead of exiting would hang the test: cap it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            // The killed child still has to be reaped; its status then shows a signal, so the
            // result is -1 and not an exit code.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    err = errFd < 0 ? std::string() : ReadAll(errFd);
    if (errFd >= 0) ::close(errFd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempFolder::TempFolder() {
    std::string name = TempTemplate("sw-stats-test");
    if (mkdtemp(name.data())) path = name;
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}
