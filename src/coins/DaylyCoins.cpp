#include "coins/DaylyCoins.h"

#include "coins/AddCoins.h"
#include "platform/Engine.h"
#include "state/Coins.h"
#include "state/PrefKeys.h"

namespace sw {

Date DaylyCoins::Today() const {
    return locale ? locale->Today() : Locale().Today();
}

void DaylyCoins::OnFirstFrame() {
    addCoins = Get<sw::AddCoins>();
    Preferences& prefs = GetEngine().Prefs();
    const Date today = Today();
    if (!prefs.HasKey(PrefKeys::kDailyCoins)) {
        // The first start only remembers the day; the first bonus comes on a later one.
        prefs.SetString(PrefKeys::kDailyCoins, Locale::FormatDay(today));
        return;
    }
    Date last;
    const std::string stored = prefs.GetString(PrefKeys::kDailyCoins);
    if (!Locale::ParseDay(stored, last)) {
        // A damaged day must not lock the bonus away for good; the claim writes a good one.
        GetEngine().GetLog().Write("dcoins: cannot read \"" + stored +
                                   "\" as a day; offering the daily bonus");
        offered_ = true;
    } else if (last > today) {
        // A day still to come (claimed once with the clock far ahead, a dead clock battery) would
        // hold the bonus back until that day: it is taken as today, so tomorrow offers it again.
        GetEngine().GetLog().Write("dcoins: the stored day " + stored +
                                   " is later than today; taken as today");
        prefs.SetString(PrefKeys::kDailyCoins, Locale::FormatDay(today));
    } else {
        offered_ = today > last;
    }
    if (offered_ && daylyCoinsPanel) daylyCoinsPanel->SetActive(true);
}

void DaylyCoins::AddCoins() {
    // Only an offer pays, and only once: a second tap that reaches the button in the same frame
    // (or a stray call) must not add another 30 coins.
    if (!offered_) return;
    offered_ = false;
    Preferences& prefs = GetEngine().Prefs();
    prefs.SetString(PrefKeys::kDailyCoins, Locale::FormatDay(Today()));
    if (daylyCoinsPanel) daylyCoinsPanel->SetActive(false);
    Coins::Add(prefs, bonusCoins);
    if (addCoins) addCoins->AddExtraMoney(bonusCoins);
}

} // namespace sw
