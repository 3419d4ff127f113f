#pragma once
// Work off the main thread, one job at a time, in the order submitted.
//
// A job carries a key; a job submitted while an older one of the same key is
// still waiting takes that one's place in line, since only the newest of a
// kind matters (the newest commit of the data folder). Flush waits until every
// job submitted so far has run.
//
// The browser build has no threads: its body (platform/web) runs each job in
// Submit, on the main thread, so Flush has nothing to wait for.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sw {

class BackgroundQueue {
  public:
    using Job = std::function<void()>;

    BackgroundQueue();
    // Runs what is waiting, then stops the thread.
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    void Submit(const std::string& key, Job job);
    // Waits until every job submitted so far has run.
    void Flush();
    // True while a job waits or runs.
    bool Busy() const;

  private:
    struct Item {
        std::string key;
        Job job;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a job arrived or stop was asked
    std::condition_variable idle_; // nothing waiting or running
    std::deque<Item> waiting_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts once the fields above exist
};

} // namespace sw
