#pragma once
// Picks the coroutine header the toolchain has (some libc++ builds still ship only the experimental one).

#if __has_include(<coroutine>)
#include <coroutine>
namespace sw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace sw::coro
#else
#include <experimental/coroutine>
namespace sw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace sw::coro
#endif
