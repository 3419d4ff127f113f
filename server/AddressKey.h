#pragma once

#include <string>
#include <string_view>

namespace sw {

// What one client is, for limits: an IPv4 address, or an IPv6 address's
// /64 (a subscriber is handed a whole /64 and may rotate inside it at will).
// An IPv4-mapped IPv6 address counts as its IPv4 one; text that is not a
// numeric address is its own key.
std::string AddressKey(std::string_view address);

} // namespace sw
