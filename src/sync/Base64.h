#pragma once
// Base64 (RFC 4648, with padding) for the bytes a sync record carries inside its JSON.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// nullopt for anything but canonical padded Base64 of the standard alphabet.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

} // namespace sw
