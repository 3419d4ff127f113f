/*
 * Turns cover pixels into PNGs on one worker thread that lives as long as the object. Submit
 * queues a job, Run takes jobs from the front and appends their results to done_, and TakeDone or
 * WaitAll empties that list. One mutex guards the queue, the results and both flags.
 */
#include "scratch/CoverEncoder.h"

#include "platform/Png.h"
#include "platform/Texture.h"

#include <algorithm>
#include <cstring>

namespace sw {

CoverEncoder::CoverEncoder() : thread_([this] { Run(); }) {}

CoverEncoder::~CoverEncoder() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        waiting_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void CoverEncoder::Submit(int pack, std::uint64_t tag, int width, int height, std::vector<uint8_t> rgba) {
    {
        std::lock_guard lock(mutex_);
        // A job in hand has already left waiting_, so a newer cover of its pack queues separately
        // and both give a result.
        auto same =
            std::find_if(waiting_.begin(), waiting_.end(), [pack](const Job& j) { return j.pack == pack; });
        if (same != waiting_.end()) {
            // Only the newest cover of a pack matters; it keeps its place in line.
            same->tag = tag;
            same->width = width;
            same->height = height;
            // The replaced pixels leave through the parameter and are freed after the lock is
            // released.
            same->rgba.swap(rgba);
        } else {
            waiting_.push_back({pack, tag, width, height, std::move(rgba)});
        }
    }
    wake_.notify_one();
}

std::vector<CoverEncoder::Result> CoverEncoder::TakeDone() {
    std::lock_guard lock(mutex_);
    std::vector<Result> out;
    out.swap(done_);
    return out;
}

std::vector<CoverEncoder::Result> CoverEncoder::WaitAll() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !encoding_; });
    std::vector<Result> out;
    out.swap(done_);
    return out;
}

bool CoverEncoder::Busy() const {
    std::lock_guard lock(mutex_);
    return !waiting_.empty() || encoding_;
}

void CoverEncoder::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Set under the same lock as the pop, so WaitAll and Busy cannot take the emptied queue
        // for idle.
        encoding_ = true;
        lock.unlock();

        Result result{job.pack, job.tag, {}};
        Texture cover(job.width, job.height);
        // On a size mismatch png stays empty, but the result is still delivered with its tag.
        if (cover.ByteSize() == job.rgba.size()) {
            std::memcpy(cover.MutableData(), job.rgba.data(), job.rgba.size());
            result.png = EncodePng(cover);
        }

        lock.lock();
        done_.push_back(std::move(result));
        encoding_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
}

} // namespace sw
