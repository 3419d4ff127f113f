#pragma once
// Stepped routines: C++20 coroutines resumed by the frame loop.
//
// Contract (relied on by every animation and timed step of the game):
//   - Starting a routine runs it at once, up to its first suspension.
//   - `co_await NextFrame()` resumes it in the next frame.
//   - `co_await WaitSeconds(s)` resumes it in the first frame at which at least s seconds of game time
//     have passed since the wait began (game time advances by the scaled frame time; with time scale 0
//     it stands still, so such a wait never ends).
//   - Routines are resumed in the order they were started; one started during a frame is not resumed
//     again in that frame.
//   - A routine belongs to the component that started it and is destroyed with it (or by Stop).
//
//   frame N    : Start(r)  -> r runs to its first co_await
//   frame N+1  : r resumes after NextFrame()
//   frame N+k  : r resumes after WaitSeconds(s) once gameTime(N+k) - gameTime(at the wait) >= s

#include "platform/Coroutine.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace sw {

class RoutineRunner;

class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds };
        Wait wait = Wait::None;
        double waitStart = 0; // game time when the wait began
        double waitSeconds = 0;
        RoutineRunner* runner = nullptr;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Frame;
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// An id that names one started routine, so its owner can stop it.
using RoutineId = std::uint64_t;

} // namespace sw
