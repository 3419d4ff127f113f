#pragma once
// The coin balance ("coins"), in one home: every change of it goes through here, and it is held in
// 0..the 32-bit maximum, so no reward, bonus or damaged file can overflow it or make it negative.

#include <cstdint>

namespace sw {

class Log;
class Preferences;

struct Coins {
    static constexpr std::int32_t kMax = INT32_MAX;

    // The balance as stored, within the bounds.
    static std::int32_t Get(const Preferences& prefs);
    // Adds amount (which may be large), stopping at the maximum; returns the new balance.
    static std::int32_t Add(Preferences& prefs, std::int64_t amount);
    // Takes price when the balance covers it; false (and nothing taken) otherwise.
    static bool Spend(Preferences& prefs, std::int32_t price);
    // At start: the first balance (30) when there is none, and a stored balance outside the bounds
    // put back inside them with one log line.
    static void Settle(Preferences& prefs, Log& log, std::int32_t firstBalance);
};

} // namespace sw
