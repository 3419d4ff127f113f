/*
 * Writes a device's sync state as one JSON text, reads it back, and makes the first state of a new
 * device. ToText and FromText mirror each other: a key that one writes is required by the other.
 * Reading fills a local state and returns it only once each check has passed, so a half-read state
 * never gets out.
 */
#include "sync/SyncState.h"

#include "platform/SecureRandom.h"

#include <nlohmann/json.hpp>

namespace sw {

using nlohmann::json;

namespace {
// Indexed by the value of Last, so the order must match the enum; the loop in FromText counts the
// same four.
constexpr const char* kLastNames[] = {"never", "ok", "offline", "refused"};
} // namespace

const char* SyncState::LastName(Last l) {
    return kLastNames[static_cast<int>(l)];
}

std::string SyncState::ToText() const {
    json j;
    j["device"] = device;
    j["code"] = code;
    j["linked"] = linked;
    j["last"] = LastName(last);
    j["coins"] = coins;
    j["bonusDay"] = bonusDay;
    // The record is JSON already: spliced in as it is, not parsed and written again (it holds covers).
    std::string text = j.dump();
    // Drops the closing brace so that the record can follow as the last member.
    text.pop_back();
    return text + ",\"record\":" + replica.Serialize() + "}\n";
}

std::optional<SyncState> SyncState::FromText(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object.
    const json j = json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto str = [&](const char* k) { return j.contains(k) && j[k].is_string(); };
    // Types are checked first because the conversions below throw on a mismatch.
    if (!str("device") || !str("code") || !str("last") || !str("bonusDay") || !j.contains("linked") ||
        !j["linked"].is_boolean() || !j.contains("coins") || !j["coins"].is_number_integer() ||
        !j.contains("record"))
        return std::nullopt;
    SyncState s;
    s.device = j["device"];
    if (s.device.empty()) return std::nullopt;
    s.code = j["code"];
    s.linked = j["linked"];
    s.coins = j["coins"];
    s.bonusDay = j["bonusDay"];
    const std::string last = j["last"];
    bool known = false;
    for (int i = 0; i < 4; ++i)
        if (last == kLastNames[i]) s.last = static_cast<Last>(i), known = true;
    if (!known) return std::nullopt;
    auto record = SyncRecord::Parse(j["record"].dump());
    if (!record) return std::nullopt;
    s.replica = std::move(*record);
    if (s.linked && s.code.empty()) return std::nullopt;
    return s;
}

std::optional<SyncState> SyncState::Fresh() {
    std::uint8_t bytes[12];
    if (!SecureRandomBytes(bytes)) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    SyncState s;
    // High half first: 0xA7 adds "a7", so 12 bytes make 24 characters.
    for (std::uint8_t b : bytes) {
        s.device += kHex[b >> 4];
        s.device += kHex[b & 15];
    }
    return s;
}

} // namespace sw
