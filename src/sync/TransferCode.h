#pragma once
// The transfer code that links a player's devices: 80 random bits from the system's secure source,
// written as 16 characters of an alphabet with no look-alikes (no 0/O, no 1/I), in four groups:
// "K7QM-3XPA-9DVT-EH2C". It is the only secret of a player's record: whoever has it reads and writes
// that record, so it is never logged and never put in a URL sent to a server.

#include <optional>
#include <string>
#include <string_view>

namespace sw {

struct TransferCode {
    static constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    static constexpr int kLength = 16; // characters without separators: 16 x 5 = 80 bits

    // A fresh code; nullopt when the secure source fails (the caller tries again later).
    static std::optional<std::string> Generate();
    // What a player typed or a link carried, in the canonical form; case, spaces and dashes do not
    // matter. nullopt for anything that is not a whole code.
    static std::optional<std::string> Normalize(std::string_view typed);
};

} // namespace sw
