#pragma once
// The two crossings between the stored progress (the preferences and the save record) and the
// sync replica, in one home.
//
//   Fold    local -> replica: solved counts from the pack keys; each pack's level in progress (its
//           sheet entry and ink key), stamped only when it changed; the coins gained or spent since
//           the last fold as this device's earned or spent, without a daily bonus claimed since
//           (counted once per player by its day instead); the settings that changed.
//   Apply   replica -> local: makes the stored progress say what the replica says, and reports
//           what it changed, so the caller refreshes the screens once.
//
// Fold right before Apply, always: what the player did while an exchange was under way is then in
// the replica before it is written over the local files, so nothing the player did is dropped.

#include "platform/Preferences.h"
#include "state/SaveRecord.h"
#include "sync/SyncState.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sw {

// Settings that travel: "language", "sounds" and the comfort switches, by name.
using SyncSettings = std::map<std::string, std::int32_t>;

struct SyncApplied {
    std::vector<int> packs; // packs whose sheet entry was rewritten (the caller saves them)
    bool progress = false;  // any pack key, "complete" or the coins changed
    SyncSettings settings;  // settings whose value differs from the local one
    bool Any() const { return progress || !packs.empty() || !settings.empty(); }
};

struct SyncFold {
    static void Fold(const Preferences& prefs, const saveFile& save, const SyncSettings& settings,
                     SyncState& state);
    // replace: a link to another record, whose solved counts win even where they are lower.
    static SyncApplied Apply(SyncState& state, Preferences& prefs, saveFile& save,
                             const SyncSettings& settings, bool replace);
    // Whether the stored progress is more than a first start's (linking then asks first).
    static bool HasProgress(const Preferences& prefs, const saveFile& save);
};

} // namespace sw
