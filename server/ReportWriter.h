#pragma once

#include "Metrics.h"
#include "StatsForm.h"
#include "StatsStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sw {

// Group commit: one thread takes every report waiting at that moment, adds
// them up per level and stores them in one transaction, then acknowledges each
// one. A report is acknowledged only after its transaction is durable, and a
// crash before that loses only reports nobody was told were stored. While a
// commit runs, the next batch gathers, so batches grow with load and the cost
// of a commit is shared. Under load a commit starts at most once per
// `spacing`: an fsync costs the same for one report or fifty, and on the
// same CPUs as the loops every commit saved is time given back to them.
// A report that finds the writer idle for longer is committed at once.
//
// The writer owns the store. It opens it on its own thread, again and again
// with growing pauses while the database is not there yet (reports get 503
// meanwhile), and between batches lets the store look after its connections,
// so a lost database is found again whether or not reports arrive.
class ReportWriter {
  public:
    // Called on the writer thread with true once the report is committed, or
    // false when its batch could not be stored.
    using Done = std::function<void(bool committed)>;
    // Opens the store; null with `error` set when it cannot (yet).
    using Opener = std::function<std::unique_ptr<StatsStore>(std::string& error)>;
    // Called on the writer thread once the store is open.
    using Opened = std::function<void(StatsStore& store)>;

    ReportWriter(Opener open, Opened opened, Metrics* metrics = nullptr,
                 std::chrono::microseconds spacing = std::chrono::microseconds(0));
    ~ReportWriter(); // stops after committing everything already submitted

    void Submit(const StatsReport& report, Done done);
    // From now on each batch commits as soon as the last one is done, so a
    // stopping server answers its last reports without the spacing.
    void Hurry();
    // Answers what is queued, then ends the thread; the store stays open
    // until the writer is destroyed.
    void Stop();
    // The store once open, else null. Thread-safe.
    StatsStore* Store() const { return opened.load(); }

  private:
    struct Pending {
        StatsReport report;
        Done done;
    };

    void Run();
    bool TryOpen(std::chrono::steady_clock::time_point now);
    void Commit(std::vector<Pending>& batch);

    Opener open;
    Opened onOpened;
    Metrics* metrics;
    std::chrono::microseconds spacing;
    std::unique_ptr<StatsStore> store;
    std::atomic<StatsStore*> opened{nullptr};
    std::chrono::steady_clock::time_point nextOpen{};
    std::chrono::milliseconds openBackoff{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Pending> queue;
    std::vector<LevelDelta> deltas; // the writer thread's, kept for its capacity
    bool stopping = false;
    bool hurry = false;
    std::thread thread;
};

} // namespace sw
