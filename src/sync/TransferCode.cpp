/*
 * Makes and reads transfer codes. Both ways in end in Grouped, so a generated code and the same
 * code retyped compare equal as strings.
 */
#include "sync/TransferCode.h"

#include "platform/SecureRandom.h"

#include <array>
#include <cstdint>

namespace sw {

namespace {

std::string Grouped(std::string_view plain) {
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += '-';
        out += plain[i];
    }
    return out;
}

} // namespace

std::optional<std::string> TransferCode::Generate() {
    std::array<std::uint8_t, 10> bits{}; // 80 bits
    if (!SecureRandomBytes(bits)) return std::nullopt;
    std::string plain;
    std::uint32_t acc = 0;
    int have = 0;
    for (std::uint8_t b : bits) {
        // Up to 4 bits wait in acc for the next byte; older ones shift out or are masked off. A
        // first byte of 0xB7 gives 10110, index 22, 'Q', and leaves 111. 80 bits divide evenly by
        // 5, so none remain.
        acc = (acc << 8) | b;
        have += 8;
        while (have >= 5) {
            have -= 5;
            plain += kAlphabet[(acc >> have) & 31];
        }
    }
    return Grouped(plain);
}

std::optional<std::string> TransferCode::Normalize(std::string_view typed) {
    std::string plain;
    for (char c : typed) {
        if (c == '-' || c == ' ' || c == '\t') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (kAlphabet.find(c) == std::string_view::npos) return std::nullopt;
        plain += c;
        // Stops at the 17th character, however long the input.
        if (plain.size() > kLength) return std::nullopt;
    }
    if (plain.size() != kLength) return std::nullopt;
    return Grouped(plain);
}

} // namespace sw
