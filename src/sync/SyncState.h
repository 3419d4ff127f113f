#pragma once
// What a device keeps of its sync, in "sync.json" in the data folder (one more file of the data
// folder's store, so it changes in the same commit as the progress it describes): its own id, the
// transfer code it syncs with, how the last exchange went, and its replica of the record with the
// local figures already folded into it (the coin balance and the daily bonus day seen then).
//
// The code is kept here in the clear because the player must be shown it again; the folder is the
// player's own. A damaged or missing file reads as a device that is not linked: nothing of the
// progress lives only here, so nothing is lost.

#include "sync/SyncRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sw {

struct SyncState {
    static constexpr const char* kFileName = "sync.json";
    static constexpr std::int64_t kStartCoins = 30; // the first start's balance, the record's start

    enum class Last { Never, Ok, Offline, Refused };

    std::string device;               // this device's random id (the record's counters and stamps)
    std::string code;                 // canonical transfer code; empty: none made yet
    bool linked = false;              // the device syncs with code
    Last last = Last::Never;          // how the last exchange ended
    std::int64_t coins = kStartCoins; // the balance already counted in replica
    std::string bonusDay;             // the "dcoins" text already counted in replica ("" = none seen)
    SyncRecord replica;

    static const char* LastName(Last l);
    std::string ToText() const;
    // nullopt for anything that is not a whole state written by ToText.
    static std::optional<SyncState> FromText(const std::string& text);
    // A state for a device that has none: a fresh random id (nullopt when the secure source fails).
    static std::optional<SyncState> Fresh();
};

} // namespace sw
