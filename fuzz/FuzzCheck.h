#pragma once
// A promise check for fuzz targets: prints what was broken and aborts, so
// libFuzzer (or the replay runner) reports the input as a crash.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond);                  \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
