// BackgroundQueue for the browser build, which has no threads: every job runs in Submit, on the main
// thread, so nothing ever waits in line and Flush returns at once.
#include "platform/BackgroundQueue.h"

namespace sw {

BackgroundQueue::BackgroundQueue() = default;

BackgroundQueue::~BackgroundQueue() = default;

void BackgroundQueue::Submit(const std::string&, Job job) {
    running_ = true;
    job();
    running_ = false;
}

void BackgroundQueue::Flush() {}

bool BackgroundQueue::Busy() const {
    return running_;
}

void BackgroundQueue::Run() {}

} // namespace sw
