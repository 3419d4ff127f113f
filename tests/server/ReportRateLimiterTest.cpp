// The report limit's token bucket on a clock of the test's own: a burst, then refills at the rate
// and only as time passes, capped at the burst; each address a bucket of its own.
#include "ReportRateLimiter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sw {
namespace {

using Clock = ReportRateLimiter::Clock;
using std::chrono::milliseconds;

int Allowed(ReportRateLimiter& limiter, const char* address, Clock::time_point at, int tries) {
    int n = 0;
    for (int i = 0; i < tries; ++i)
        n += limiter.Allow(address, at) ? 1 : 0;
    return n;
}

TEST(ReportRateLimiter, RefillsAtTheRateAsTimePassesAndOnlyThen) {
    ReportRateLimiter limiter(2, 5); // 2 a second, bursts of 5
    const Clock::time_point t0{};
    EXPECT_EQ(Allowed(limiter, "a", t0, 8), 5);
    // The same instant, and then moments too short for a whole token: nothing more.
    EXPECT_EQ(Allowed(limiter, "a", t0, 3), 0);
    EXPECT_EQ(Allowed(limiter, "a", t0 + milliseconds(400), 3), 0);
    // 0.6 s since the bucket ran dry (0.4 s of it already counted): one token, a fifth left over.
    EXPECT_EQ(Allowed(limiter, "a", t0 + milliseconds(600), 3), 1);
    // Each later half second gives one more, however long ago the bucket was made.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(Allowed(limiter, "a", t0 + milliseconds(600 + 500 * k), 3), 1) << "half second " << k;
    // A long pause fills the bucket to its burst, no further.
    EXPECT_EQ(Allowed(limiter, "a", t0 + milliseconds(60000), 20), 5);
    EXPECT_EQ(Allowed(limiter, "a", t0 + milliseconds(60000), 1), 0);
}

TEST(ReportRateLimiter, EachAddressHasItsOwnBucket) {
    ReportRateLimiter limiter(1, 5);
    const Clock::time_point t0{};
    EXPECT_EQ(Allowed(limiter, "198.51.100.7", t0, 6), 5);
    EXPECT_EQ(Allowed(limiter, "198.51.100.8", t0, 6), 5);
    EXPECT_EQ(Allowed(limiter, "198.51.100.7", t0 + milliseconds(999), 1), 0);
    EXPECT_EQ(Allowed(limiter, "198.51.100.7", t0 + milliseconds(1100), 2), 1);
}

} // namespace
} // namespace sw
