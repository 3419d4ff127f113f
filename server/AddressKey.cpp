/*
 * Turns address text into a limit key by parsing IPv6 to bytes, clearing the lower half and
 * printing one canonical spelling.
 */
#include "AddressKey.h"

#include <arpa/inet.h>
#include <cstring>

namespace sw {

std::string AddressKey(std::string_view address) {
    if (address.size() >= INET6_ADDRSTRLEN || address.find(':') == std::string_view::npos)
        return std::string(address);
    const std::string text(address);
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return text;
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char out[INET6_ADDRSTRLEN];
    // The last four bytes hold the IPv4 address, so this must precede the clearing below.
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0)
        return inet_ntop(AF_INET, bytes + 12, out, sizeof out) ? std::string(out) : text;
    std::memset(bytes + 8, 0, 8);
    if (!inet_ntop(AF_INET6, bytes, out, sizeof out)) return text;
    return std::string(out) + "/64";
}

} // namespace sw
