#pragma once
// Keeps the started routines in start order and resumes them once per frame.

#include "platform/Routine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sw {

class RoutineRunner {
  public:
    explicit RoutineRunner(std::function<void(const char*)> onError = {}) : onError_(std::move(onError)) {}
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine at once up to its first suspension; keeps it if it is not finished.
    RoutineId Start(Routine routine, const void* owner);
    // Resumes every routine that is due, in start order. frame and gameTime describe the current frame.
    void ResumeAll(std::uint64_t frame, double gameTime);
    void Stop(RoutineId id);
    void StopAllOf(const void* owner);
    std::size_t Count() const;
    double GameTime() const { return gameTime_; }
    void SetCurrent(std::uint64_t frame, double gameTime) { frame_ = frame, gameTime_ = gameTime; }
    void ReportError(const char* what);

  private:
    struct Entry {
        RoutineId id;
        const void* owner;
        Routine::Handle handle;
        std::uint64_t startFrame;
        bool dead = false;
    };
    void Resume(Entry& e);
    void Sweep();

    std::vector<Entry> entries_;
    RoutineId nextId_ = 1;
    std::uint64_t frame_ = 0;
    double gameTime_ = 0;
    int resumeDepth_ = 0;
    std::function<void(const char*)> onError_;
};

} // namespace sw
