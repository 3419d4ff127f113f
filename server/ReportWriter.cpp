#include "ReportWriter.h"

#include "ServerLog.h"
#include "ThreadSettings.h"

#include <algorithm>

namespace sw {

namespace {

using Clock = std::chrono::steady_clock;

// Between batches the store looks after its connections this often.
constexpr auto kMaintainInterval = std::chrono::milliseconds(100);
constexpr auto kFirstOpenBackoff = std::chrono::milliseconds(100);
constexpr auto kMaxOpenBackoff = std::chrono::milliseconds(2000);
// Every report waits for the writer's turns on a CPU (its spacing's end, its
// fsync's return), and under load the loops hold every CPU: above them, a
// wake-up runs at once instead of behind a loop's time slice. The writer uses
// a small share of a CPU, so the loops lose little by it.
constexpr int kWriterRaise = 10;

// Sorted, one delta per level: each row is written once per batch, and
// shared stores see rows locked in one global order.
template <class Batch> void AddUp(const Batch& batch, std::vector<LevelDelta>& deltas) {
    deltas.clear();
    deltas.reserve(batch.size());
    for (const auto& p : batch) {
        LevelDelta& d = deltas.emplace_back(LevelDelta{p.report.pack, p.report.level, 1, p.report.percent});
        d.bands[InkBand(p.report.percent)] = 1;
    }
    std::sort(deltas.begin(), deltas.end(), LevelOrder);
    std::size_t out = 0;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        if (out > 0 && deltas[out - 1].pack == deltas[i].pack && deltas[out - 1].level == deltas[i].level) {
            AddFigures(deltas[out - 1], deltas[i]);
        } else {
            deltas[out++] = deltas[i];
        }
    }
    deltas.resize(out);
}

} // namespace

ReportWriter::ReportWriter(Opener open, Opened opened, Metrics* metrics, std::chrono::microseconds spacing)
    : open(std::move(open)), onOpened(std::move(opened)), metrics(metrics), spacing(spacing) {
    TryOpen(std::chrono::steady_clock::now()); // ready at once when the store is already open
    thread = std::thread([this] { Run(); });
}

ReportWriter::~ReportWriter() {
    Stop();
}

void ReportWriter::Submit(const StatsReport& report, Done done) {
    if (metrics) metrics->ReportsQueued(1);
    bool first;
    {
        std::lock_guard lock(mutex);
        first = queue.empty();
        queue.push_back(Pending{report, std::move(done)});
    }
    // The writer waits for a first report only; waking it for each of the
    // others would cost a switch per report while a batch gathers.
    if (first) wake.notify_one();
}

void ReportWriter::Hurry() {
    {
        std::lock_guard lock(mutex);
        hurry = true;
    }
    wake.notify_one();
}

void ReportWriter::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    // A second call, as from the destructor after an explicit Stop, finds nothing to join.
    if (thread.joinable()) thread.join();
}

bool ReportWriter::TryOpen(Clock::time_point now) {
    if (now < nextOpen) return false;
    std::string error;
    store = open(error);
    if (!store) {
        openBackoff = std::min<std::chrono::milliseconds>(std::max(kFirstOpenBackoff, openBackoff * 2),
                                                          kMaxOpenBackoff);
        nextOpen = Clock::now() + openBackoff;
        ServerLog::Error(error + " (trying again in " + std::to_string(openBackoff.count()) + " ms)");
        return false;
    }
    if (openBackoff.count() > 0) ServerLog::Info("store open: " + store->Describe());
    if (onOpened) onOpened(*store);
    opened.store(store.get());
    return true;
}

void ReportWriter::Run() {
    if (!BeginThread("sw-writer", kWriterRaise)) {
        const std::string limit = "LimitNICE=-" + std::to_string(kWriterRaise);
        ServerLog::Info("the report writer runs at the loops' priority, so reports wait longer under load "
                        "(raising it needs CAP_SYS_NICE, or " +
                        limit + " for a server at nice 0)");
    }
    std::vector<Pending> batch;
    auto lastMaintain = Clock::now();
    Clock::time_point lastStart{};
    while (true) {
        const auto now = Clock::now();
        if (!store && !TryOpen(now)) {
            // Not open yet: whatever arrives meanwhile is refused at once.
        } else if (store && now - lastMaintain >= kMaintainInterval) {
            const bool wasConnected = store->Connected();
            store->Maintain();
            if (metrics && wasConnected && !store->Connected()) metrics->StoreError(); // a connection lost
            lastMaintain = Clock::now();
        }
        {
            std::unique_lock lock(mutex);
            const auto until = store ? lastMaintain + kMaintainInterval : std::max(nextOpen, Clock::now());
            wake.wait_until(lock, until, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) {
                if (stopping) return; // everything submitted is answered
                continue;
            }
            // Lets the batch gather until its turn; submissions go on meanwhile.
            if (store && spacing.count() > 0)
                wake.wait_until(lock, lastStart + spacing, [this] { return stopping || hurry; });
            batch.swap(queue);
        }
        lastStart = Clock::now();
        Commit(batch);
        batch.clear();
    }
}

void ReportWriter::Commit(std::vector<Pending>& batch) {
    if (!store) {
        for (Pending& p : batch)
            p.done(false);
        if (metrics) metrics->ReportsQueued(-static_cast<std::int64_t>(batch.size()));
        return;
    }
    AddUp(batch, deltas);

    // A batch refused at once while the store is known to be down (a
    // reconnect pause) is the same outage, not another error.
    const bool wasConnected = store->Connected();
    const auto started = Clock::now();
    const bool committed = store->CommitBatch(deltas);
    if (metrics) {
        if (committed)
            metrics->ObserveCommit(batch.size(),
                                   std::chrono::duration<double>(Clock::now() - started).count());
        else if (wasConnected)
            metrics->StoreError();
    }
    for (Pending& p : batch)
        p.done(committed);
    if (metrics) metrics->ReportsQueued(-static_cast<std::int64_t>(batch.size()));
}

} // namespace sw
