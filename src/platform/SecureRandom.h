#pragma once
// Bytes from the system's secure random source (getrandom on Linux, crypto.getRandomValues in the
// browser, both behind getentropy), for secrets such as a transfer code; never the seedable game
// random source.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sw {

// False when the system could not give them (the bytes are then unspecified and must not be used).
bool SecureRandomBytes(std::span<std::uint8_t> out);

} // namespace sw
