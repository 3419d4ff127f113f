#include "platform/RoutineRunner.h"

#include <algorithm>

namespace sw {

namespace {
// Waits end a hair early so that sums of frame times such as 12 x (1/60) count as 0.2 s.
constexpr double kWaitEpsilon = 1e-9;
} // namespace

void Routine::promise_type::unhandled_exception() {
    if (runner) runner->ReportError("a routine ended with an exception");
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.waitSeconds = seconds;
    p.waitStart = p.runner ? p.runner->GameTime() : 0;
}

RoutineRunner::~RoutineRunner() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

RoutineId RoutineRunner::Start(Routine routine, const void* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    h.promise().runner = this;
    RoutineId id = nextId_++;
    entries_.push_back({id, owner, h, frame_});
    // entries_ may grow while the routine runs (it can start others), so address it by id.
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
    if (it != entries_.end() && !it->dead && it->handle.done()) {
        it->handle.destroy();
        it->handle = {};
        it->dead = true;
    }
    if (resumeDepth_ == 0) Sweep();
    return id;
}

void RoutineRunner::Resume(Entry& e) {
    Routine::Handle h = e.handle;
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
}

void RoutineRunner::ResumeAll(std::uint64_t frame, double gameTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    // Only routines present now are visited; ones started during this pass wait for the next frame.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || entries_[i].startFrame == frame) continue;
        auto& p = entries_[i].handle.promise();
        bool due = p.wait == Routine::promise_type::Wait::Frame ||
                   (p.wait == Routine::promise_type::Wait::Seconds &&
                    gameTime - p.waitStart >= p.waitSeconds - kWaitEpsilon);
        if (!due) continue;
        p.wait = Routine::promise_type::Wait::None;
        Routine::Handle h = entries_[i].handle;
        RoutineId id = entries_[i].id;
        Resume(entries_[i]);
        // The vector may have grown; find the entry again by position (ids only grow, order is kept).
        if (i < entries_.size() && entries_[i].id == id && !entries_[i].dead && h.done()) {
            h.destroy();
            entries_[i].handle = {};
            entries_[i].dead = true;
        }
    }
    if (resumeDepth_ == 0) Sweep();
}

void RoutineRunner::Stop(RoutineId id) {
    for (auto& e : entries_) {
        if (e.id != id || e.dead) continue;
        e.dead = true;
        // A routine may stop itself while running; its frame is destroyed by the sweep, not here.
        if (resumeDepth_ == 0) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    if (resumeDepth_ == 0) Sweep();
}

void RoutineRunner::StopAllOf(const void* owner) {
    for (auto& e : entries_) {
        if (e.owner != owner || e.dead) continue;
        e.dead = true;
        if (resumeDepth_ == 0) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    if (resumeDepth_ == 0) Sweep();
}

std::size_t RoutineRunner::Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void RoutineRunner::ReportError(const char* what) {
    if (onError_) onError_(what);
}

void RoutineRunner::Sweep() {
    for (auto& e : entries_)
        if (e.dead && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

} // namespace sw
