/*
 * Keeps a player's progress in a form that replicas can join: for each entry the greater value
 * wins, so repeating a merge changes nothing. Solved counts, coin counters and bonus days only
 * grow and carry no stamp, while levels and settings can be overwritten and are ordered by a
 * logical clock that moves past the stamps it meets. Totals such as the balance are derived on
 * reading and are not stored. Parse lets in only values within the ranges that the sums and
 * comparisons here depend on.
 */
#include "sync/SyncRecord.h"

#include "sync/Base64.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

namespace sw {

namespace {

// A total order over levels in progress: a later level of the pack first, then the later stamp, then
// (only for copies no honest replica makes, two values under one stamp) the content, so that the
// join picks the same winner on every replica.
auto LevelKey(const SyncLevel& l) {
    // Compares field by field from the left: level 5 with stamp clock 9 beats level 4 with stamp
    // clock 20, because the stamp counts only between equal levels. std::tie holds references, so
    // a key must not outlive its level.
    return std::tie(l.level, l.stamp, l.ink, l.hint1Count, l.isHint2, l.language, l.cover);
}

auto SettingKey(const SyncSetting& s) {
    return std::tie(s.stamp, s.value);
}

template <class Map, class Join> void JoinMaps(Map& mine, const Map& theirs, Join join) {
    for (const auto& [key, value] : theirs) {
        // try_emplace leaves an existing entry as it is, so join sees our old value; a key that
        // only they have is copied whole.
        auto [it, inserted] = mine.try_emplace(key, value);
        if (!inserted) join(it->second, value);
    }
}

} // namespace

// Keeps clock_ at or above the stamps met, so that the next Tick yields a later one.
void SyncRecord::See(const SyncStamp& stamp) {
    clock_ = std::max(clock_, stamp.clock);
}

SyncStamp SyncRecord::Tick(std::string_view device) {
    ++clock_;
    return SyncStamp{clock_, std::string(device)};
}

// For coins the larger counter wins and not the sum, as both sides may hold the same device's
// entry: earned 50 here and 70 there gives 70, not 120. This relies on each device adding only to
// the counters under its own name.
void SyncRecord::Merge(const SyncRecord& other) {
    JoinMaps(solved_, other.solved_, [](std::int32_t& a, std::int32_t b) { a = std::max(a, b); });
    JoinMaps(inProgress_, other.inProgress_, [](SyncLevel& a, const SyncLevel& b) {
        if (LevelKey(a) < LevelKey(b)) a = b;
    });
    JoinMaps(coins_, other.coins_, [](SyncCounters& a, const SyncCounters& b) {
        a.earned = std::max(a.earned, b.earned);
        a.spent = std::max(a.spent, b.spent);
    });
    bonusDays_.insert(other.bonusDays_.begin(), other.bonusDays_.end());
    JoinMaps(settings_, other.settings_, [](SyncSetting& a, const SyncSetting& b) {
        if (SettingKey(a) < SettingKey(b)) a = b;
    });
    // With 7 here and 12 there the clock becomes 12, and the next change made here is stamped 13,
    // after what was merged in.
    clock_ = std::max(clock_, other.clock_);
}

void SyncRecord::Solve(std::int32_t pack, std::int32_t solvedCount) {
    auto& count = solved_[pack];
    count = std::max(count, solvedCount);
}

// Replaces the entry without comparing levels. A lower level than the one replaced would lose to
// older copies in a later merge, so the caller has to check that first.
void SyncRecord::SetLevel(std::string_view device, std::int32_t pack, SyncLevel level) {
    level.stamp = Tick(device);
    inProgress_[pack] = std::move(level);
}

void SyncRecord::Earn(std::string_view device, std::int64_t amount) {
    if (amount > 0) coins_[std::string(device)].earned += amount;
}

void SyncRecord::Spend(std::string_view device, std::int64_t amount) {
    if (amount > 0) coins_[std::string(device)].spent += amount;
}

// Returns true only for a day not yet in the set; claiming a known day again adds nothing to the
// balance.
bool SyncRecord::ClaimBonus(std::string_view isoDay) {
    return bonusDays_.emplace(isoDay).second;
}

void SyncRecord::SetSetting(std::string_view device, std::string_view name, std::int32_t value) {
    settings_[std::string(name)] = SyncSetting{value, Tick(device)};
}

std::int32_t SyncRecord::Solved(std::int32_t pack) const {
    const auto it = solved_.find(pack);
    return it == solved_.end() ? 0 : it->second;
}

std::int32_t SyncRecord::SolvedTotal() const {
    // Sums in 64 bits, since a few large counts can exceed an int32_t before the clamp.
    std::int64_t total = 0;
    for (const auto& [pack, count] : solved_)
        total += count;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
}

const SyncLevel* SyncRecord::Level(std::int32_t pack) const {
    const auto it = inProgress_.find(pack);
    // An entry below the solved count is hidden but stays in the map: level 3 with 4 solved gives
    // nullptr.
    if (it == inProgress_.end() || it->second.level < Solved(pack)) return nullptr;
    return &it->second;
}

std::int64_t SyncRecord::RawBalance(std::int64_t start) const {
    // Saturating: counters from a hostile record must not overflow the sum.
    auto add = [](std::int64_t a, std::int64_t b) {
        // The limit is moved to the other side of the comparison so that the check itself cannot
        // overflow.
        if (b > 0 && a > INT64_MAX - b) return INT64_MAX;
        if (b < 0 && a < INT64_MIN - b) return INT64_MIN;
        return a + b;
    };
    std::int64_t balance = start;
    // From start 100, a device with 50 earned and 20 spent and another with 10 earned bring the
    // balance to 140, before the bonus days. Negating spent relies on it not being negative, which
    // Spend and Parse ensure.
    for (const auto& [device, c] : coins_)
        balance = add(add(balance, c.earned), -c.spent);
    const auto days = static_cast<std::int64_t>(bonusDays_.size());
    // Divides before multiplying, so the product is formed only when it fits.
    return add(balance, days > INT64_MAX / kDailyBonus ? INT64_MAX : days * kDailyBonus);
}

std::int64_t SyncRecord::Balance(std::int64_t start) const {
    // The raw sum can fall below zero when two devices spend the same coins apart: 100 at the
    // start and 80 spent on each gives -60, shown as 0. The counters keep the shortfall, so later
    // earnings fill it first.
    return std::max<std::int64_t>(0, RawBalance(start));
}

std::optional<std::int32_t> SyncRecord::Setting(std::string_view name) const {
    const auto it = settings_.find(std::string(name));
    if (it == settings_.end()) return std::nullopt;
    return it->second.value;
}

// ---- wire form ----

namespace {

using nlohmann::json;

json StampJson(const SyncStamp& s) {
    return json::array({s.clock, s.device});
}

bool ReadStamp(const json& j, SyncStamp& out) {
    // The parser stores integers without a minus sign as unsigned, so a negative or fractional
    // clock fails here.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_unsigned() || !j[1].is_string()) return false;
    out.clock = j[0].get<std::uint64_t>();
    out.device = j[1].get<std::string>();
    return true;
}

bool ReadInt(const json& j, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    const auto v = it->get<std::int64_t>();
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// Pack ids travel as object keys; only plain decimal ids in the int range are taken.
std::optional<std::int32_t> PackId(const std::string& key) {
    // Nine digits reach 999999999 at most, which fits an int32_t and keeps std::stol from
    // throwing.
    if (key.empty() || key.size() > 9 ||
        !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::int32_t>(std::stol(key));
}

} // namespace

std::string SyncRecord::Serialize() const {
    json j;
    j["v"] = 1;
    j["clock"] = clock_;
    // Starts as an explicit object: a default json value is null, and with no packs it would be
    // written that way and be refused by Parse.
    json solved = json::object();
    for (const auto& [pack, count] : solved_)
        solved[std::to_string(pack)] = count;
    j["solved"] = std::move(solved);
    json levels = json::object();
    for (const auto& [pack, l] : inProgress_) {
        // The cover travels as Base64 because a JSON string must be valid UTF-8, which raw image
        // bytes are not.
        levels[std::to_string(pack)] = {{"level", l.level},        {"cover", Base64Encode(l.cover)},
                                        {"hint1", l.hint1Count},   {"hint2", l.isHint2},
                                        {"lang", l.language},      {"ink", l.ink},
                                        {"at", StampJson(l.stamp)}};
    }
    j["levels"] = std::move(levels);
    json coins = json::object();
    for (const auto& [device, c] : coins_)
        coins[device] = json::array({c.earned, c.spent});
    j["coins"] = std::move(coins);
    j["bonusDays"] = bonusDays_;
    json settings = json::object();
    for (const auto& [name, s] : settings_)
        settings[name] = {{"value", s.value}, {"at", StampJson(s.stamp)}};
    j["settings"] = std::move(settings);
    return j.dump();
}

std::optional<SyncRecord> SyncRecord::Parse(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which the is_object check turns
    // into nullopt.
    const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) return std::nullopt;
    const auto version = j.find("v");
    if (version == j.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1)
        return std::nullopt;
    SyncRecord r;
    const auto clock = j.find("clock");
    if (clock == j.end() || !clock->is_number_unsigned()) return std::nullopt;
    r.clock_ = clock->get<std::uint64_t>();
    // Presence is tested first, because operator[] on a const json must not be given a missing
    // key.
    for (const char* key : {"solved", "levels", "coins", "settings"})
        if (!j.contains(key) || !j[key].is_object()) return std::nullopt;
    for (const auto& [key, value] : j["solved"].items()) {
        const auto pack = PackId(key);
        if (!pack || !value.is_number_integer()) return std::nullopt;
        const auto count = value.get<std::int64_t>();
        if (count < 0 || count > INT32_MAX) return std::nullopt;
        r.solved_[*pack] = static_cast<std::int32_t>(count);
    }
    for (const auto& [key, value] : j["levels"].items()) {
        const auto pack = PackId(key);
        if (!pack || !value.is_object()) return std::nullopt;
        SyncLevel l;
        // Left unset here; ReadInt fills each one when it succeeds, and they are used only after
        // all four have.
        std::int64_t level, hint1, hint2, lang;
        if (!ReadInt(value, "level", 0, INT32_MAX, level) || !ReadInt(value, "hint1", 0, INT32_MAX, hint1) ||
            !ReadInt(value, "hint2", 0, 1, hint2) || !ReadInt(value, "lang", 0, INT32_MAX, lang))
            return std::nullopt;
        const auto ink = value.find("ink");
        const auto cover = value.find("cover");
        const auto at = value.find("at");
        if (ink == value.end() || !ink->is_number() || cover == value.end() || !cover->is_string() ||
            at == value.end() || !ReadStamp(*at, l.stamp))
            return std::nullopt;
        // The range is checked on the double, before narrowing to float. Written as a negated "in
        // range", the test would refuse a NaN too, which would break the order in LevelKey.
        const double inkValue = ink->get<double>();
        if (!(inkValue >= 0.0 && inkValue <= 1.0)) return std::nullopt;
        auto bytes = Base64Decode(cover->get<std::string>());
        if (!bytes) return std::nullopt;
        l.level = static_cast<std::int32_t>(level);
        l.hint1Count = static_cast<std::int32_t>(hint1);
        l.isHint2 = static_cast<std::int32_t>(hint2);
        l.language = static_cast<std::int32_t>(lang);
        l.ink = static_cast<float>(inkValue);
        l.cover = std::move(*bytes);
        // Guards against a "clock" field that lags behind the stamps in the same text; the next
        // Tick has to pass both.
        r.See(l.stamp);
        r.inProgress_[*pack] = std::move(l);
    }
    for (const auto& [device, value] : j["coins"].items()) {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
            !value[1].is_number_integer())
            return std::nullopt;
        const auto earned = value[0].get<std::int64_t>();
        const auto spent = value[1].get<std::int64_t>();
        // Negative counters are refused, since RawBalance negates spent and adding to the balance
        // through it would be wrong.
        if (earned < 0 || spent < 0) return std::nullopt;
        r.coins_[device] = SyncCounters{earned, spent};
    }
    const auto days = j.find("bonusDays");
    if (days == j.end() || !days->is_array()) return std::nullopt;
    for (const auto& day : *days) {
        if (!day.is_string()) return std::nullopt;
        r.bonusDays_.insert(day.get<std::string>());
    }
    for (const auto& [name, value] : j["settings"].items()) {
        SyncSetting s;
        std::int64_t v;
        const auto at = value.is_object() ? value.find("at") : value.end();
        if (!value.is_object() || !ReadInt(value, "value", INT32_MIN, INT32_MAX, v) || at == value.end() ||
            !ReadStamp(*at, s.stamp))
            return std::nullopt;
        s.value = static_cast<std::int32_t>(v);
        r.See(s.stamp);
        r.settings_[name] = s;
    }
    // Reached only when every part passed; each failure above returns nullopt, so a caller gets no
    // half-read record.
    return r;
}

} // namespace sw
