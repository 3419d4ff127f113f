#pragma once
// The real statistics server, started for a test on a free loopback port with a fresh SQLite file.
// It sits beside the game binary in the build root; tests skip when it has not been built.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sw::test {

class StatsServerProcess {
  public:
    static std::string BinaryPath() {
        return (std::filesystem::path(SW_GAME_BINARY).parent_path() / "scratchword-stats").string();
    }
    static bool Available() { return ::access(BinaryPath().c_str(), X_OK) == 0; }

    // False when the binary is missing or does not report its port within 10 s. extra: more options;
    // database: a PostgreSQL URI to use instead of the fresh SQLite file. A second start after Stop
    // opens the same database again.
    bool Start(const std::vector<std::string>& extra = {}, const std::string& database = "") {
        if (folder_.empty()) {
            char dir[] = "/tmp/sw-services-stats-XXXXXX";
            if (!::mkdtemp(dir)) return false;
            folder_ = dir;
        }
        const std::string db = database.empty() ? folder_ + "/stats.db" : database;
        // No drain at the end: a test stops its server as soon as it is done with it.
        // A restart takes the port it had, so the clients' address still reaches it.
        std::vector<std::string> args = {BinaryPath(),      "--port", std::to_string(port_), "--db", db,
                                         "--drain-seconds", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        // "... listening on 127.0.0.1:PORT ..."
        std::size_t at = line.find("listening on ");
        if (at == std::string::npos) return false;
        std::string address = line.substr(at + 13, line.find_first_of(" \n", at + 13) - at - 13);
        port_ = std::atoi(address.substr(address.rfind(':') + 1).c_str());
        return port_ > 0;
    }
    // Stops the server and keeps its database for the next Start.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    ~StatsServerProcess() {
        Stop();
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string folder_;
};

} // namespace sw::test
