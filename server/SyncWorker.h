#pragma once

#include "SyncStore.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sw {

class StatsStore;

// Runs the sync requests' store calls on a thread of its own, one at a
// time, so the event loops never wait for a database; each job answers its
// request itself (a deferred answer) once its call has returned, a write
// only once it is durable. The sync store is opened from the reports' store
// once that is open (its schema is then current), and again after a pause
// when that fails.
class SyncWorker {
  public:
    // Given the store, or null when it cannot be used now (answer 503).
    using Job = std::function<void(SyncStore* store)>;
    // The reports' store once open, else null. Thread-safe.
    using StatsStoreSource = std::function<StatsStore*()>;

    // At most `maxQueuedBytes` of request bodies wait at once; past it a job is refused.
    SyncWorker(StatsStoreSource source, std::size_t maxQueuedBytes);
    ~SyncWorker(); // Stop()

    // False when the queue is full or the worker stopped (answer 503 now);
    // `bytes` is what the job holds.
    bool Submit(Job job, std::size_t bytes);
    // Runs every job already submitted, then ends the thread and closes the sync store.
    void Stop();

  private:
    struct Pending {
        Job job;
        std::size_t bytes;
    };
    void Run();
    SyncStore* EnsureStore();

    StatsStoreSource source;
    std::size_t maxQueuedBytes;
    std::unique_ptr<SyncStore> store; // the worker thread's
    std::chrono::steady_clock::time_point nextOpen{};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Pending> queue;
    std::size_t queuedBytes = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace sw
