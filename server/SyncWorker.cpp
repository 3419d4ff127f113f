/*
 * Runs queued jobs in order on one thread, which opens the store when a job first needs it. The
 * queue, its byte count and the stop flag are shared under the mutex; the store and the reopening
 * time belong to the worker thread until Stop has joined it.
 */
#include "SyncWorker.h"

#include "ServerLog.h"
#include "StatsStore.h"
#include "ThreadSettings.h"

namespace sw {

namespace {
constexpr auto kReopenPause = std::chrono::seconds(1);
} // namespace

SyncWorker::SyncWorker(StatsStoreSource source, std::size_t maxQueuedBytes)
    : source(std::move(source)), maxQueuedBytes(maxQueuedBytes) {
    thread = std::thread([this] { Run(); });
}

SyncWorker::~SyncWorker() {
    Stop();
}

bool SyncWorker::Submit(Job job, std::size_t bytes) {
    {
        std::lock_guard lock(mutex);
        // An empty queue takes a job of any size, so a single large one can still get in. With a
        // limit of 100, 80 counted and a job waiting, 30 more are refused.
        if (stopping || (!queue.empty() && queuedBytes + bytes > maxQueuedBytes)) return false;
        queue.push_back(Pending{std::move(job), bytes});
        queuedBytes += bytes;
    }
    wake.notify_one();
    return true;
}

void SyncWorker::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
    // Only after the join, since a running job may still be using the store.
    store.reset();
}

SyncStore* SyncWorker::EnsureStore() {
    if (store) return store.get();
    const auto now = std::chrono::steady_clock::now();
    // During the pause jobs get null at once, without another attempt and log line for each.
    if (now < nextOpen) return nullptr;
    StatsStore* stats = source();
    if (!stats) return nullptr; // the database is not open yet
    std::string error;
    store = stats->OpenSyncStore(error);
    if (!store) {
        nextOpen = now + kReopenPause;
        ServerLog::Error("cannot open the sync records: " + error);
    }
    return store.get();
}

void SyncWorker::Run() {
    BeginThread("sw-sync");
    while (true) {
        Pending next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return; // stopping, and everything submitted is answered
            next = std::move(queue.front());
            queue.pop_front();
        }
        next.job(EnsureStore());
        next.job = nullptr; // the body goes before the bytes are given back
        std::lock_guard lock(mutex);
        queuedBytes -= next.bytes;
    }
}

} // namespace sw
