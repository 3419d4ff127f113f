// BackgroundQueue on the desktop: one worker thread (the browser's body, platform/web, has none).
#include "platform/BackgroundQueue.h"

#include <algorithm>

namespace sw {

BackgroundQueue::BackgroundQueue() : thread_([this] { Run(); }) {}

BackgroundQueue::~BackgroundQueue() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void BackgroundQueue::Submit(const std::string& key, Job job) {
    {
        std::lock_guard lock(mutex_);
        auto same =
            std::find_if(waiting_.begin(), waiting_.end(), [&](const Item& i) { return i.key == key; });
        if (same != waiting_.end())
            same->job.swap(job);
        else
            waiting_.push_back({key, std::move(job)});
    }
    wake_.notify_one();
    // A replaced job is freed here, outside the lock.
}

void BackgroundQueue::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

bool BackgroundQueue::Busy() const {
    std::lock_guard lock(mutex_);
    return !waiting_.empty() || running_;
}

void BackgroundQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (waiting_.empty()) return; // stop asked and nothing left
        Item item = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        lock.unlock();
        item.job();
        item = {};
        lock.lock();
        running_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
}

} // namespace sw
