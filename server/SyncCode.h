#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sw {

// A player's transfer code as the sync endpoints take it (the X-Sync-Code
// header): 16 characters of a 32-letter alphabet without look-alikes, 80
// bits, usually written in four groups ("K7QM-3XPA-9DVT-EH2C"). Case,
// spaces and dashes do not matter. The server keeps and compares only the
// SHA-256 of the canonical form, so its database never holds a code; the
// code is a random 80-bit secret, which no unsalted hash lookup can guess.
class SyncCode {
  public:
    using Key = std::array<std::uint8_t, 32>;

    // The key of the record for `header`; empty for anything that is not a
    // whole code.
    static std::optional<Key> KeyFor(std::string_view header);
};

} // namespace sw
