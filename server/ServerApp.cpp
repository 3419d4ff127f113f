#include "ServerApp.h"

#include "ContentDifficulty.h"
#include "EventLoop.h"
#include "ListenSocket.h"
#include "Metrics.h"
#include "OpsSite.h"
#include "PackCatalogue.h"
#include "ReportRateLimiter.h"
#include "ReportWriter.h"
#include "SchemaMigrations.h"
#include "ServerLog.h"
#include "StaticSite.h"
#include "StatsService.h"
#include "StatsStoreFactory.h"
#include "SyncHandler.h"
#include "SyncWorker.h"
#include "ThreadSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sw {

namespace {

// Each connection is a descriptor; the default soft limit (1024) would cap
// the server long before memory does.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// What ended a wait of the main thread.
enum class Wake { Signal, Other };

void Notify(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd, &one, sizeof one);
}

// Waits for SIGTERM/SIGINT (read from `signalFd`, `signal` set) or for the
// eventfd `otherFd` (its count taken into `count`).
Wake WaitFor(int signalFd, int otherFd, int& signal, std::uint64_t& count) {
    while (true) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {otherFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue; // EINTR
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signalFd, &info, sizeof info) == sizeof info) {
                signal = static_cast<int>(info.ssi_signo);
                return Wake::Signal;
            }
        }
        if ((fds[1].revents & POLLIN) && ::read(otherFd, &count, sizeof count) == sizeof count)
            return Wake::Other;
    }
}

const char* SignalName(int signal) {
    return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

// Runs until a signal or a loop's failure, then drains (or, after a failure
// or a second signal, stops at once) and returns once every loop has ended.
// No drain while the store has never opened: nothing is served that a
// drain would keep.
void ServeUntilStopped(std::vector<std::unique_ptr<EventLoop>>& loops, std::atomic<bool>& draining,
                       int signalFd, int failureFd, int drainSeconds, ReportWriter& writer) {
    const int finishedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::vector<std::thread> running;
    for (auto& loop : loops)
        running.emplace_back([&loop, finishedFd] {
            BeginThread("sw-loop");
            loop->Run();
            Notify(finishedFd);
        });

    int signal = 0;
    std::uint64_t count = 0;
    auto grace = std::chrono::milliseconds(0);
    if (WaitFor(signalFd, failureFd, signal, count) == Wake::Signal) {
        if (!writer.Store()) drainSeconds = 0;
        grace = std::chrono::seconds(drainSeconds);
        ServerLog::Info(std::string(SignalName(signal)) +
                        (drainSeconds > 0 ? ": draining for " + std::to_string(drainSeconds) +
                                                " s (a second signal stops at once)"
                                          : ": shutting down"));
    } else {
        ServerLog::Error("an event loop failed: shutting down");
    }
    draining.store(true); // readiness fails from now on
    writer.Hurry();       // the last reports are not held for the spacing
    for (auto& loop : loops)
        loop->BeginShutdown(grace);

    std::uint64_t finished = 0;
    while (finished < loops.size()) {
        if (WaitFor(signalFd, finishedFd, signal, count) == Wake::Other) {
            finished += count;
        } else if (grace.count() > 0) {
            ServerLog::Info(std::string(SignalName(signal)) + " again: shutting down at once");
            grace = std::chrono::milliseconds(0);
            for (auto& loop : loops)
                loop->BeginShutdown(grace);
        }
    }
    for (auto& thread : running)
        thread.join();
    ::close(finishedFd);
}

int DefaultThreads() {
    // The CPUs this process may run on (taskset, a cgroup's cpuset), not all
    // the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cpus, 1, 64);
}

// Opens the listening sockets, one per loop; the first settles the port
// (port 0 picks one), the rest share it. Empty (logged) on failure.
std::vector<int> OpenListeners(const ServerOptions& options, int threads, int& port) {
    std::vector<int> listeners;
    std::string error;
    port = options.port;
    for (int i = 0; i < threads; ++i) {
        const int fd = ListenSocket::Open(options.bind, port, i == 0 && !options.handover, error);
        if (fd < 0) {
            ServerLog::Error(error);
            for (int open : listeners)
                ::close(open);
            return {};
        }
        if (i == 0) port = ListenSocket::BoundPort(fd);
        listeners.push_back(fd);
    }
    return listeners;
}

// The store as the writer opens it. It is opened here first, so a server
// whose database is there is ready by its start-up line. A SQLite file that
// cannot be used stops the start (exit 1); a PostgreSQL database that is not
// there yet is waited for: the writer tries again with growing pauses (but
// not one whose schema is newer than this server's, which no retry mends).
std::optional<ReportWriter::Opener> StoreOpener(const ServerOptions& options) {
    std::string error;
    auto first = std::make_shared<std::unique_ptr<StatsStore>>(
        OpenStatsStore(options.db, options.fsyncEachCommit, error));
    if (!*first && (!IsPostgresUri(options.db) || SchemaTooNew(error))) {
        ServerLog::Error(error);
        return std::nullopt;
    }
    if (!*first) ServerLog::Error(error + " (waiting for the database)");
    return [first, db = options.db](std::string& why) {
        if (*first) return std::move(*first);
        return OpenStatsStore(db, true, why);
    };
}

// Sync bodies waiting for the store, at most; past it a sync request gets 503.
constexpr std::size_t kSyncQueueBytes = 256 * 1024 * 1024;

std::string Address(const std::string& bind, int port) {
    const bool v6 = bind.find(':') != std::string::npos;
    return (v6 ? "[" : "") + bind + (v6 ? "]:" : ":") + std::to_string(port);
}

// What the handlers read besides the store: the files and limits the options
// name, each opened (and checked) before anything listens.
struct ServerParts {
    std::unique_ptr<StaticSite> site;
    std::unique_ptr<PackCatalogue> packs;
    std::unique_ptr<OpsSite> ops;
    std::unique_ptr<ContentDifficulty> difficulty;
    std::unique_ptr<ReportRateLimiter> limiter;
    std::unique_ptr<ReportRateLimiter> syncLimiter;
};

// False (after logging why) when a file the options name cannot be used.
bool OpenParts(const ServerOptions& options, ServerParts& parts) {
    std::string error;
    if (!options.web.empty()) {
        parts.site = StaticSite::Open(options.web, error);
        if (!parts.site) {
            ServerLog::Error(error);
            return false;
        }
    }
    if (!options.packs.empty()) {
        parts.packs = PackCatalogue::Load(options.packs, error);
        if (!parts.packs) {
            ServerLog::Error(error);
            return false;
        }
    }
    // The designers' page: its token file is checked before anything listens.
    if (!options.opsTokenFile.empty()) {
        parts.ops = OpsSite::Open(options.opsTokenFile, error);
        if (!parts.ops) {
            ServerLog::Error("cannot start: " + error);
            return false;
        }
        if (!options.packs.empty()) {
            parts.difficulty = ContentDifficulty::Load(options.packs, error);
            if (!parts.difficulty) ServerLog::Error("ops page without the content's difficulty: " + error);
            parts.ops->SetDifficulty(parts.difficulty.get());
        }
    }
    if (options.reportRate > 0)
        parts.limiter =
            std::make_unique<ReportRateLimiter>(options.reportRate, std::max(5.0, 2.0 * options.reportRate));
    if (options.syncRate > 0)
        parts.syncLimiter =
            std::make_unique<ReportRateLimiter>(options.syncRate, std::max(10.0, 2.0 * options.syncRate));
    return true;
}

// The loops' timeouts and limits; perClient, when the options cap
// connections per address, is the count the loops share.
EventLoop::Settings LoopSettings(const ServerOptions& options, std::unique_ptr<AddressCounts>& perClient) {
    EventLoop::Settings settings;
    settings.readTimeout = std::chrono::seconds(options.readTimeoutSeconds);
    settings.writeTimeout = std::chrono::seconds(options.writeTimeoutSeconds);
    settings.idleTimeout = std::chrono::seconds(options.idleTimeoutSeconds);
    settings.maxConnections = static_cast<std::size_t>(options.maxConnections);
    settings.limits.largeBodyPrefix = SyncHandler::kPrefix;
    settings.limits.maxLargeBodyBytes = static_cast<std::size_t>(options.syncMaxBytes);
    if (options.maxConnectionsPerAddress > 0) {
        perClient =
            std::make_unique<AddressCounts>(static_cast<std::size_t>(options.maxConnectionsPerAddress));
        settings.perClient = perClient.get();
        settings.unlimitedAddress = options.trustedProxy;
    }
    return settings;
}

} // namespace

int ServerApp::Run(const ServerOptions& options) {
    // Signals are read from a signalfd by the main thread only; every thread
    // started from here inherits the mask, so none is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();

    std::optional<ReportWriter::Opener> opener = StoreOpener(options);
    if (!opener) return 1;
    ServerParts parts;
    if (!OpenParts(options, parts)) return 1;

    const int threads = options.threads > 0 ? options.threads : DefaultThreads();
    int port = 0;
    std::vector<int> listeners = OpenListeners(options, threads, port);
    if (listeners.empty()) return 1;

    Metrics metrics;
    std::atomic<bool> draining{false};
    ServerContext context;
    context.draining = &draining;
    context.site = parts.site.get();
    context.packs = parts.packs.get();
    context.limiter = parts.limiter.get();
    context.ops = parts.ops.get();
    context.metrics = &metrics;
    context.trustedProxy = options.trustedProxy;
    context.syncLimiter = parts.syncLimiter.get();

    std::unique_ptr<AddressCounts> perClient;
    const EventLoop::Settings settings = LoopSettings(options, perClient);

    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    // A loop that fails says so here, so the server stops whole rather than
    // serve on with a part gone.
    const int failureFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int exitCode = 0;
    {
        // Declared before the loops so it outlives them: it calls back into
        // them until its last batch is answered. It owns the store, and
        // closes it after the last commit.
        ReportWriter writer(
            std::move(*opener), [&context](StatsStore& store) { context.store.store(&store); }, &metrics,
            std::chrono::microseconds(options.commitSpacingMicros));
        // Between the writer (whose store it uses) and the loops (which it answers).
        SyncWorker sync([&writer] { return writer.Store(); }, kSyncQueueBytes);
        context.sync = &sync;
        std::atomic<std::size_t> open{0};
        std::vector<std::unique_ptr<StatsService>> services;
        std::vector<std::unique_ptr<EventLoop>> loops;
        for (int i = 0; i < threads; ++i) {
            services.push_back(std::make_unique<StatsService>(context, writer));
            loops.push_back(std::make_unique<EventLoop>(listeners[i], settings, *services.back(), open,
                                                        [failureFd] { Notify(failureFd); }));
        }

        std::printf("scratchword-stats listening on %s (%s, %d threads)\n",
                    Address(options.bind, port).c_str(),
                    IsPostgresUri(options.db) ? "postgresql" : ("sqlite " + options.db).c_str(), threads);
        std::fflush(stdout);

        ServeUntilStopped(loops, draining, signalFd, failureFd, options.drainSeconds, writer);
        sync.Stop();   // answers every sync request still queued
        writer.Stop(); // commits and answers anything still queued
        for (auto& loop : loops)
            if (loop->Failed()) exitCode = 3;
        loops.clear();
        services.clear();
    }
    ServerLog::Info(exitCode == 0 ? "stopped" : "stopped after a failure");
    ::close(failureFd);
    ::close(signalFd);
    return exitCode;
}

} // namespace sw
