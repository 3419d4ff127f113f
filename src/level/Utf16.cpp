/*
 * Walks UTF-8 text one code point at a time: both public functions step by the byte length the
 * decoder returns and give up at the first malformed sequence, so no partial result leaves them.
 */
#include "level/Utf16.h"

#include <cstdint>

namespace sw {

namespace {

// Decodes the code point starting at text[i]; returns its byte length, or 0 when malformed.
std::size_t Decode(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    std::size_t len = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before a continuation byte is read, so a sequence cut off by the end of the text is
    // never indexed past it.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const std::uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six low bits: for D0 81, cp goes from 0x10 to 0x10 << 6 |
        // 0x01 = 0x401, the letter Ё.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The bit patterns alone let overlong forms through: C0 80 decodes to 0, below the two-byte
    // minimum 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

std::optional<std::vector<std::string>> Utf16::SplitLetters(std::string_view text) {
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = Decode(text, i, cp);
        if (len == 0) return std::nullopt;
        letters.emplace_back(text.substr(i, len));
        i += len;
    }
    return letters;
}

int Utf16::Length(std::string_view text) {
    int units = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = Decode(text, i, cp);
        if (len == 0) return -1;
        units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
}

} // namespace sw
