#pragma once
// The daily bonus: once per calendar day the game offers 30 coins. On its first frame the component
// compares the local date with the day of the last bonus (the preference "dcoins") and shows the
// bonus panel when a later day has come; the panel's button claims the coins.
//
// "dcoins" holds a day as "YYYY-MM-DD 00:00:00", the same text on every culture, so it always
// parses back to the day it was written on.

#include "platform/Component.h"
#include "platform/Locale.h"

namespace sw {

class AddCoins;
class Element;

class DaylyCoins : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    Element* daylyCoinsPanel = nullptr; // the bonus panel, hidden unless offered here
    const Locale* locale = nullptr;     // the local date (--date fixes it); null means the clock's

    static constexpr int bonusCoins = 30;

    // --- Operations -----------------------------------------------------------------
    // Finds the coin animation; on the very first start stores today, later shows the panel on a new day.
    void OnFirstFrame() override;
    // The panel's button: stores today, hides the panel, adds the coins and counts them up.
    void AddCoins();

    // --- Read-only state ------------------------------------------------------------
    bool Offered() const { return offered_; } // a bonus is waiting to be claimed in this run

  private:
    Date Today() const;

    sw::AddCoins* addCoins = nullptr; // the coin animation on this object
    bool offered_ = false;
};

} // namespace sw
