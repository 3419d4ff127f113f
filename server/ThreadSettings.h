#pragma once

namespace sw {

// Called first thing on each thread the server starts. Names the thread, as
// `top -H`, `ps -L` and perf show it (15 characters are kept), so an operator
// can tell the writer from the loops; and gives it the process's own nice
// value less `raise`. A thread would otherwise inherit its creator's, and the
// writer (raised) starts the store's threads when it reopens a store. False
// where the raise is not allowed (no CAP_SYS_NICE, and an RLIMIT_NICE that
// does not reach it): the thread then runs at the process's priority.
bool BeginThread(const char* name, int raise = 0);

} // namespace sw
