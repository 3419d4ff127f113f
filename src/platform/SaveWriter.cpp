/*
 * Moves whole-file writes onto one worker thread. Submit queues a job under mutex_ and wakes Run,
 * which writes it with the lock released and signals idle_ when the queue is empty. Flush waits
 * for that state, then reports and clears failed_.
 */
#include "platform/SaveWriter.h"

#include "platform/FileSystem.h"

#include <string_view>

namespace sw {

SaveWriter::SaveWriter() : thread_([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
    Flush();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SaveWriter::Submit(std::string path, std::string data) {
    Submit(std::move(path), Parts{std::make_shared<const std::string>(std::move(data))});
}

void SaveWriter::Submit(std::string path, Parts parts) {
    {
        std::lock_guard lock(mutex_);
        bool replaced = false;
        // A job Run has already taken is not in this queue, so a new text for its path waits
        // behind that write.
        for (Job& job : waiting_) {
            if (job.path == path) {
                job.parts.swap(parts);
                replaced = true;
                break;
            }
        }
        if (!replaced) waiting_.push_back({std::move(path), std::move(parts)});
    }
    wake_.notify_one();
    // The replaced text, if any, is freed here outside the lock.
}

bool SaveWriter::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}

void SaveWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (waiting_.empty()) return; // stop asked and nothing left
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before unlocking, or Flush could see an empty queue and return during the write.
        writing_ = true;
        lock.unlock();

        std::vector<std::string_view> views;
        views.reserve(job.parts.size());
        for (const auto& part : job.parts)
            views.emplace_back(*part);
        const bool ok = WriteFileAtomic(job.path, views);
        // The views point into the parts, so these are released only after the write.
        job = {};

        lock.lock();
        writing_ = false;
        if (!ok) failed_ = true;
        if (waiting_.empty()) idle_.notify_all();
    }
}

} // namespace sw
