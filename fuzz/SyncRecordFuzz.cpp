// The sync record as it travels (a server's reply, a stored copy): any text parses to a record or
// to nothing; a record parsed writes back to the same record; and the merge of what was parsed with
// a record the device holds keeps its laws (the same in either order, repeated merges change
// nothing), so a hostile copy can make nothing appear twice or vanish.

#include "FuzzCheck.h"
#include "sync/SyncRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A record with some of everything, as a device would hold it.
sw::SyncRecord Held() {
    sw::SyncRecord r;
    r.Solve(1, 4);
    r.Solve(101, 1);
    sw::SyncLevel level;
    level.level = 4;
    level.cover = {0x89, 'P', 'N', 'G'};
    level.hint1Count = 1;
    level.ink = 0.5f;
    r.SetLevel("phone", 1, level);
    r.Earn("phone", 120);
    r.Spend("phone", 30);
    r.ClaimBonus("2026-12-23");
    r.SetSetting("phone", "language", 1);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = sw::SyncRecord::Parse(text);
    if (!parsed) return 0;
    const std::string written = parsed->Serialize();
    const auto again = sw::SyncRecord::Parse(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *parsed);
    FUZZ_CHECK(again->Serialize() == written);

    const sw::SyncRecord held = Held();
    sw::SyncRecord a = held;
    a.Merge(*parsed);
    sw::SyncRecord b = *parsed;
    b.Merge(held);
    FUZZ_CHECK(a == b);
    sw::SyncRecord twice = a;
    twice.Merge(*parsed);
    twice.Merge(a);
    FUZZ_CHECK(twice == a);
    // What the device had is never lowered by a merge.
    FUZZ_CHECK(a.Solved(1) >= held.Solved(1));
    FUZZ_CHECK(a.Clock() >= held.Clock() && a.Clock() >= parsed->Clock());
    for (const auto& [device, counters] : held.Counters()) {
        FUZZ_CHECK(a.Counters().at(device).earned >= counters.earned);
        FUZZ_CHECK(a.Counters().at(device).spent >= counters.spent);
    }
    FUZZ_CHECK(sw::SyncRecord::Parse(a.Serialize()) == a);
    return 0;
}
