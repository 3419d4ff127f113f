#pragma once
// The progress record that travels between a player's devices: a state that merges without a referee
// (a state-based CRDT). Any two records merge into one that does not depend on the order of merges,
// on how often one is repeated, or on which side starts it, so the server can keep one opaque copy and
// every device merges what it reads with what it has.
//
//   field            what it holds                          how two copies join
//   solved           levels solved per pack                  the larger count
//   inProgress       each pack's level in progress           the later stamp (Lamport clock, device)
//   coins            per device: earned, spent               each counter by its larger value
//   bonusDays        days whose daily bonus was claimed      union (a day counts once per player)
//   settings         language, sound, comfort switches       the later stamp, switch by switch
//
// The balance is start + every device's earned - every device's spent + one daily bonus per day, so a
// coin is neither made twice nor lost whatever the order of syncs; it is shown as 0 while below 0.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// Who wrote a value and when, by a Lamport clock; ties between devices break on the device id, so
// every replica picks the same winner.
struct SyncStamp {
    std::uint64_t clock = 0; // Lamport time of the write; 0 = never written
    std::string device;

    // Spelled out, not a defaulted <=>: the browser build's standard library has no <=> for strings.
    friend bool operator==(const SyncStamp&, const SyncStamp&) = default;
    friend bool operator<(const SyncStamp& a, const SyncStamp& b) {
        return a.clock != b.clock ? a.clock < b.clock : a.device < b.device;
    }
};

// The level in progress of one pack, as the device that touched it last left it.
struct SyncLevel {
    std::int32_t level = 0;          // 0-based level of the pack this belongs to
    std::vector<std::uint8_t> cover; // PNG of the scratched cover; empty = pristine
    std::int32_t hint1Count = 0;
    std::int32_t isHint2 = 0;
    std::int32_t language = 0; // language in force when a hint was last bought
    float ink = 1.0f;          // 0..1 of full ink left
    SyncStamp stamp;

    friend bool operator==(const SyncLevel&, const SyncLevel&) = default;
};

struct SyncCounters {
    std::int64_t earned = 0; // coins this device ever added (never falls)
    std::int64_t spent = 0;  // coins this device ever took (never falls)

    friend bool operator==(const SyncCounters&, const SyncCounters&) = default;
};

struct SyncSetting {
    std::int32_t value = 0;
    SyncStamp stamp;

    friend bool operator==(const SyncSetting&, const SyncSetting&) = default;
};

class SyncRecord {
  public:
    static constexpr std::int64_t kDailyBonus = 30; // coins of one day's bonus

    // The merge: commutative, associative and idempotent.
    void Merge(const SyncRecord& other);

    // The next Lamport time for a write on this replica (above every stamp it has seen).
    SyncStamp Tick(std::string_view device);

    // Local moves, each stamped by this device.
    void Solve(std::int32_t pack, std::int32_t solvedCount);
    void SetLevel(std::string_view device, std::int32_t pack, SyncLevel level);
    void Earn(std::string_view device, std::int64_t amount);
    void Spend(std::string_view device, std::int64_t amount);
    // False when that day's bonus was already claimed on any device this record has heard of.
    bool ClaimBonus(std::string_view isoDay);
    void SetSetting(std::string_view device, std::string_view name, std::int32_t value);

    // Reads.
    std::int32_t Solved(std::int32_t pack) const;
    std::int32_t SolvedTotal() const;
    // The level in progress of a pack, unless the pack has moved past it since.
    const SyncLevel* Level(std::int32_t pack) const;
    std::int64_t RawBalance(std::int64_t start) const;
    std::int64_t Balance(std::int64_t start) const; // shown: RawBalance, or 0 while below it
    std::optional<std::int32_t> Setting(std::string_view name) const;
    const std::set<std::string>& BonusDays() const { return bonusDays_; }
    const std::map<std::int32_t, std::int32_t>& SolvedPacks() const { return solved_; }
    const std::map<std::string, SyncCounters>& Counters() const { return coins_; }
    std::uint64_t Clock() const { return clock_; }

    // The wire form: compact JSON, covers in Base64. Parse gives nullopt for anything that is not a
    // well-formed record (a damaged or hostile reply changes nothing).
    std::string Serialize() const;
    static std::optional<SyncRecord> Parse(std::string_view text);

    friend bool operator==(const SyncRecord&, const SyncRecord&) = default;

  private:
    void See(const SyncStamp& stamp);

    std::map<std::int32_t, std::int32_t> solved_;
    std::map<std::int32_t, SyncLevel> inProgress_;
    std::map<std::string, SyncCounters> coins_;
    std::set<std::string> bonusDays_;
    std::map<std::string, SyncSetting> settings_;
    std::uint64_t clock_ = 0; // the largest Lamport time seen
};

} // namespace sw
