/*
 * Carries progress between the local files and the replica by comparing the two and writing only
 * what differs. Fold turns local differences into stamped levels and settings, coin counters and
 * bonus days; Apply writes the replica's view back. Both read a pack's level in progress through
 * the same helper, so a value that Apply has written compares equal at the next Fold. state.coins
 * and state.bonusDay are the baseline that they share: each leaves there what the local files hold
 * at its end, and the next Fold measures from it.
 */
#include "sync/SyncFold.h"

#include "state/Coins.h"
#include "state/DataFiles.h"
#include "state/PrefKeys.h"

#include <algorithm>

namespace sw {

namespace {

// The level in progress as the local files hold it (stamp unset).
SyncLevel LocalLevel(const Preferences& prefs, const sheetsSave& sheet, int pack) {
    SyncLevel l;
    l.level = prefs.GetInt(PrefKeys::Pack(pack));
    if (sheet.HasSavedCover()) l.cover = sheet.bytes;
    l.hint1Count = sheet.hint1Count;
    l.isHint2 = sheet.isHint2;
    l.language = sheet.language;
    const std::string ink = PrefKeys::Ink(pack);
    l.ink = prefs.HasKey(ink) ? std::clamp(prefs.GetFloat(ink), 0.0f, 1.0f) : 1.0f;
    return l;
}

// Level number and language are ignored: a pack that was merely reached, or that kept its language
// from the level before, holds nothing worth a stamp.
bool Pristine(const SyncLevel& l) {
    return l.cover.empty() && l.hint1Count == 0 && l.isHint2 == 0 && l.ink == 1.0f;
}

bool SameContent(const SyncLevel& a, const SyncLevel& b) {
    return a.level == b.level && a.cover == b.cover && a.hint1Count == b.hint1Count &&
           a.isHint2 == b.isHint2 && a.language == b.language && a.ink == b.ink;
}

// The "dcoins" day ("YYYY-MM-DD 00:00:00") as the record's ISO day.
std::string IsoDay(const std::string& dcoins) {
    // Days in this form sort as strings in calendar order, which lets the callers compare them
    // with >.
    return dcoins.substr(0, std::min<size_t>(10, dcoins.size()));
}

} // namespace

void SyncFold::Fold(const Preferences& prefs, const saveFile& save, const SyncSettings& settings,
                    SyncState& state) {
    SyncRecord& r = state.replica;
    for (int pack : DataFiles::PackIds()) {
        const int solved = prefs.GetInt(PrefKeys::Pack(pack));
        // The count has to rise before r.Level is asked: an entry below it is then hidden, so
        // after a solved level the untouched next one is measured by Pristine and gets no stamp.
        if (solved > r.Solved(pack)) r.Solve(pack, solved);
        const sheetsSave* sheet = save.SheetFor(pack);
        if (!sheet) continue;
        SyncLevel local = LocalLevel(prefs, *sheet, pack);
        const SyncLevel* known = r.Level(pack);
        const bool same = known ? SameContent(*known, local) : Pristine(local);
        // A level behind the replica's count is left out: with 4 solved here and 6 in the replica,
        // the local cover belongs to a level already finished elsewhere.
        if (!same && local.level >= r.Solved(pack)) r.SetLevel(state.device, pack, std::move(local));
    }

    // Only the net change since the baseline is known: 100 coins then and 85 now are booked as 15
    // spent. Taking off the bonus below can turn a gain into a loss, which is then booked as spent
    // too.
    std::int64_t delta = static_cast<std::int64_t>(Coins::Get(prefs)) - state.coins;
    state.coins = Coins::Get(prefs);
    const std::string dcoins = prefs.GetString(PrefKeys::kDailyCoins);
    if (dcoins != state.bonusDay) {
        // A later day than the one seen means its bonus was claimed here: it counts once per
        // player, by its day, and not in this device's earnings (the first day seen is no claim).
        if (!state.bonusDay.empty() && IsoDay(dcoins) > IsoDay(state.bonusDay)) {
            r.ClaimBonus(IsoDay(dcoins));
            delta -= SyncRecord::kDailyBonus;
        }
        state.bonusDay = dcoins;
    }
    if (delta > 0) r.Earn(state.device, delta);
    if (delta < 0) r.Spend(state.device, -delta);

    for (const auto& [name, value] : settings) {
        const auto known = r.Setting(name);
        // Setting an equal value again would give it a new stamp, and that could beat another
        // device's real change in a merge.
        if (!known || *known != value) r.SetSetting(state.device, name, value);
    }
}

SyncApplied SyncFold::Apply(SyncState& state, Preferences& prefs, saveFile& save,
                            const SyncSettings& settings, bool replace) {
    SyncApplied out;
    const SyncRecord& r = state.replica;
    for (int pack : DataFiles::PackIds()) {
        const std::string key = PrefKeys::Pack(pack);
        const int solved = r.Solved(pack);
        // Without replace the stored count only goes up; with it, a lower count from the replica
        // is written too.
        if (prefs.GetInt(key) != solved && (replace || solved > prefs.GetInt(key))) {
            prefs.SetInt(key, solved);
            out.progress = true;
        }
        sheetsSave* sheet = save.SheetFor(pack);
        if (!sheet) continue;
        SyncLevel target;
        // Compares with the count as just stored, so it has to come after the SetInt above. If the
        // replica has no level at that count, target stays a default one.
        if (const SyncLevel* l = r.Level(pack); l && l->level == prefs.GetInt(key)) target = *l;
        target.level = prefs.GetInt(key);
        if (SameContent(target, LocalLevel(prefs, *sheet, pack))) continue;
        // No cover goes back as the single 0 byte of a fresh entry, which LocalLevel reads as no
        // cover again.
        sheet->bytes = target.cover.empty() ? std::vector<std::uint8_t>{0} : target.cover;
        sheet->hint1Count = target.hint1Count;
        sheet->isHint2 = target.isHint2;
        sheet->language = target.language;
        // Full ink is stored as a missing key, matching the 1.0 that LocalLevel assumes for one.
        if (target.ink == 1.0f)
            prefs.DeleteKey(PrefKeys::Ink(pack));
        else
            prefs.SetFloat(PrefKeys::Ink(pack), target.ink);
        out.packs.push_back(pack);
    }
    if (prefs.GetInt(PrefKeys::kComplete) != r.SolvedTotal()) {
        prefs.SetInt(PrefKeys::kComplete, r.SolvedTotal());
        out.progress = true;
    }
    const std::int64_t balance = std::min<std::int64_t>(r.Balance(SyncState::kStartCoins), Coins::kMax);
    if (Coins::Get(prefs) != balance) {
        prefs.SetInt(PrefKeys::kCoins, static_cast<std::int32_t>(balance));
        out.progress = true;
    }
    // Without this new baseline the next Fold would book coins that came from other devices as
    // earned here.
    state.coins = balance;
    // A day's bonus claimed on another device is not offered here again.
    if (!r.BonusDays().empty()) {
        const std::string latest = *r.BonusDays().rbegin() + " 00:00:00";
        if (IsoDay(latest) > IsoDay(prefs.GetString(PrefKeys::kDailyCoins))) {
            prefs.SetString(PrefKeys::kDailyCoins, latest);
            out.progress = true;
        }
    }
    state.bonusDay = prefs.GetString(PrefKeys::kDailyCoins);
    // Differing settings are reported and not stored here, and only for the names that the caller
    // passed in.
    for (const auto& [name, value] : settings)
        if (auto v = r.Setting(name); v && *v != value) out.settings[name] = *v;
    return out;
}

bool SyncFold::HasProgress(const Preferences& prefs, const saveFile& save) {
    // Fewer coins than at the start count as progress too, since something was bought.
    if (Coins::Get(prefs) != SyncState::kStartCoins || prefs.GetInt(PrefKeys::kComplete) > 0) return true;
    for (int pack : DataFiles::PackIds()) {
        if (prefs.GetInt(PrefKeys::Pack(pack)) > 0) return true;
        const sheetsSave* s = save.SheetFor(pack);
        if (s && (s->HasSavedCover() || s->hint1Count > 0 || s->isHint2)) return true;
    }
    return false;
}

} // namespace sw
