/*
 * Keeps the balance in a single preference. Add does its sum in 64 bits and clamps before storing,
 * and Spend goes through it with a negative amount.
 */
#include "state/Coins.h"

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <string>

namespace sw {

std::int32_t Coins::Get(const Preferences& prefs) {
    return std::max<std::int32_t>(0, prefs.GetInt(PrefKeys::kCoins));
}

std::int32_t Coins::Add(Preferences& prefs, std::int64_t amount) {
    // Example: 2147483640 plus 15 is 2147483655, which is stored as 2147483647.
    const std::int64_t sum =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(Get(prefs)) + amount, 0, kMax);
    prefs.SetInt(PrefKeys::kCoins, static_cast<std::int32_t>(sum));
    return static_cast<std::int32_t>(sum);
}

bool Coins::Spend(Preferences& prefs, std::int32_t price) {
    // A negative price is refused because subtracting it would add coins.
    if (price < 0 || Get(prefs) < price) return false;
    Add(prefs, -static_cast<std::int64_t>(price));
    return true;
}

void Coins::Settle(Preferences& prefs, Log& log, std::int32_t firstBalance) {
    if (!prefs.HasKey(PrefKeys::kCoins)) {
        prefs.SetInt(PrefKeys::kCoins, firstBalance);
        return;
    }
    // Read directly, since Get would turn a negative value into 0 and hide the damage.
    const std::int32_t stored = prefs.GetInt(PrefKeys::kCoins);
    if (stored >= 0) return;
    prefs.SetInt(PrefKeys::kCoins, 0);
    log.Write("coins: the stored balance " + std::to_string(stored) + " is below 0; read as 0");
}

} // namespace sw
