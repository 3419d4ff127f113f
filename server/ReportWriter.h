#pragma once

#include "Metrics.h"
#include "StatsForm.h"
#include "StatsStore.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sw {

// Group commit: one thread takes every report waiting at that moment, adds
// them up per level and stores them in one transaction, then acknowledges each
// one. A report is acknowledged only after its transaction is durable, and a
// crash before that loses only reports nobody was told were stored. While a
// commit runs, the next batch gathers, so batches grow with load and the cost
// of a commit is shared.
class ReportWriter {
  public:
    // Called on the writer thread with true once the report is committed, or
    // false when its batch could not be stored.
    using Done = std::function<void(bool committed)>;

    explicit ReportWriter(StatsStore& store, Metrics* metrics = nullptr);
    ~ReportWriter(); // stops after committing everything already submitted

    void Submit(const StatsReport& report, Done done);
    void Stop();

  private:
    struct Pending {
        StatsReport report;
        Done done;
    };

    void Run();

    StatsStore& store;
    Metrics* metrics;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Pending> queue;
    bool stopping = false;
    std::thread thread;
};

} // namespace sw
