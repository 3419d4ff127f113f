#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sw {

// SHA-256 (FIPS 180-4) of a byte string, for the sync records' keys. Small
// and self-contained: the server hashes one short code per sync request.
std::array<std::uint8_t, 32> Sha256(std::string_view data);

} // namespace sw
