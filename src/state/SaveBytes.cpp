#include "state/SaveBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sw {

namespace {

// Whitespace inside a byte array; the closing ']' stops it.
void SkipBlank(const char*& p) {
    while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
        ++p;
}

// One value near the closing ']', one character at a time.
bool ParseLastBytes(const char*& p, uint8_t*& dst) {
    {
        unsigned v = static_cast<unsigned>(*p - '0');
        if (v > 9) return false;
        ++p;
        unsigned d = static_cast<unsigned>(*p - '0');
        if (d <= 9) {
            if (v == 0) return false;
            v = v * 10 + d;
            ++p;
            d = static_cast<unsigned>(*p - '0');
            if (d <= 9) {
                v = v * 10 + d;
                ++p;
                if (v > 255 || static_cast<unsigned>(*p - '0') <= 9) return false;
            }
        }
        *dst++ = static_cast<uint8_t>(v);
        return true;
    }
}

} // namespace

// The hot loop: an array of decimal integers 0..255 from p (after its '[') to its ']' at close.
// Every value but the last is followed by a ',', which bounds the number of values, so the loop
// needs no capacity checks.
bool DecodeByteArray(const char* p, const char* close, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(std::count(p, close, ',')) + 1);
    uint8_t* dst = out.data();
    SkipBlank(p);
    if (p == close) {
        out.clear();
        return true;
    }
    for (;;) {
        if (close - p >= 3) {
            // Four characters are readable: find the digits' count in one
            // step instead of branching on it (it is random in a PNG).
            uint32_t w;
            std::memcpy(&w, p, 4);
            // Per byte: non-zero unless it is '0'..'9'. The carry of a
            // byte >= 0xFA only reaches bytes after the first non-digit.
            const uint32_t nonDigit =
                ((w & 0xF0F0F0F0u) ^ 0x30303030u) | (((w + 0x06060606u) & 0xF0F0F0F0u) ^ 0x30303030u);
            if (nonDigit == 0) return false; // four digits or more
            const int count = std::countr_zero(nonDigit) / 8;
            const uint32_t d = w - 0x30303030u; // digit values in the first count bytes
            const unsigned d0 = d & 0xFF, d1 = (d >> 8) & 0xFF, d2 = (d >> 16) & 0xFF;
            const unsigned values[4] = {0, d0, d0 * 10 + d1, d0 * 100 + d1 * 10 + d2};
            const unsigned v = values[count];
            if ((count == 0) | ((count > 1) & (d0 == 0)) | (v > 255)) return false;
            p += count;
            *dst++ = static_cast<uint8_t>(v);
            if (*p == ',') {
                ++p;
                if (static_cast<unsigned>(*p - '0') > 9) SkipBlank(p);
                continue;
            }
        } else {
            if (!ParseLastBytes(p, dst)) return false;
        }
        if (*p != ',' && *p != ']') SkipBlank(p); // whitespace, or a fraction or exponent that fails below
        if (*p == ',') {
            ++p;
            if (static_cast<unsigned>(*p - '0') > 9) SkipBlank(p);
            continue;
        }
        if (*p != ']') return false;
        out.resize(static_cast<size_t>(dst - out.data()));
        return true;
    }
}

} // namespace sw
