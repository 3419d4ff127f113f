/*
 * Hands reports from the submitting threads to one thread that stores them in batches. Submit and
 * Stop change the shared state under the mutex and wake that thread. Run swaps out the whole
 * queue, merges it into sorted deltas and commits them with the mutex released, so submitting
 * never waits for the store.
 */
#include "ReportWriter.h"

#include <algorithm>
#include <chrono>

namespace sw {

// The thread is the last member, so the mutex, queue and flag Run uses exist before it starts.
ReportWriter::ReportWriter(StatsStore& store, Metrics* metrics)
    : store(store), metrics(metrics), thread([this] { Run(); }) {}

ReportWriter::~ReportWriter() {
    Stop();
}

void ReportWriter::Submit(const StatsReport& report, Done done) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(Pending{report, std::move(done)});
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

void ReportWriter::Run() {
    std::vector<Pending> batch;
    std::vector<LevelDelta> deltas;
    while (true) {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return; // stopping, and everything submitted is answered
            batch.swap(queue);
        }

        // Sorted, one delta per level: each row is written once per batch,
        // and shared stores see rows locked in one global order.
        deltas.clear();
        deltas.reserve(batch.size());
        for (const Pending& p : batch)
            deltas.push_back(LevelDelta{p.report.pack, p.report.level, 1, p.report.percent});
        std::sort(deltas.begin(), deltas.end(), [](const LevelDelta& a, const LevelDelta& b) {
            return a.pack != b.pack ? a.pack < b.pack : a.level < b.level;
        });
        // Merges in place, as out never passes i: percents 40 and 60 for one level become count 2,
        // sum 100.
        std::size_t out = 0;
        for (std::size_t i = 0; i < deltas.size(); ++i) {
            if (out > 0 && deltas[out - 1].pack == deltas[i].pack &&
                deltas[out - 1].level == deltas[i].level) {
                deltas[out - 1].count += deltas[i].count;
                deltas[out - 1].sum += deltas[i].sum;
            } else {
                deltas[out++] = deltas[i];
            }
        }
        deltas.resize(out);

        const auto started = std::chrono::steady_clock::now();
        const bool committed = store.CommitBatch(deltas);
        if (metrics) {
            if (committed)
                metrics->ObserveCommit(
                    batch.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            else
                metrics->StoreError();
        }
        // The mutex is not held here, so a callback may call Submit.
        for (Pending& p : batch)
            p.done(committed);
        batch.clear();
    }
}

} // namespace sw
