#pragma once
// Included first in every file of the browser build: fills what the web toolchain's older libc++
// lacks, so the game's sources compile unchanged: floating-point std::from_chars and std::to_chars
// (their integer overloads exist). from_chars follows the rules of chars_format::general (no leading
// whitespace or '+', no hex prefix, "inf"/"nan" accepted, out-of-range reported); to_chars gives the
// shortest text that reads back to the same value, plain (the shorter of fixed and scientific) or
// fixed.

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000 && !defined(SW_NO_FROM_CHARS_COMPAT)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sw::compat {

template <typename T>
inline std::from_chars_result FromCharsFloat(const char* first, const char* last, T& value) {
    char buf[128];
    const size_t n = static_cast<size_t>(last - first) < sizeof buf - 1 ? static_cast<size_t>(last - first)
                                                                        : sizeof buf - 1;
    if (n == 0) return {first, std::errc::invalid_argument};
    std::memcpy(buf, first, n);
    buf[n] = '\0';
    const char c = buf[0];
    if (c == '+' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
        return {first, std::errc::invalid_argument};
    // strtod reads hex; general format does not: "0x1" is "0" followed by other text.
    const size_t sign = c == '-' ? 1 : 0;
    if (n > sign + 1 && buf[sign] == '0' && (buf[sign + 1] == 'x' || buf[sign + 1] == 'X'))
        buf[sign + 1] = '\0';
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(buf, &end);
    if (end == buf) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - buf);
    const T narrowed = static_cast<T>(parsed);
    if (errno == ERANGE || (parsed != 0 && narrowed == 0) ||
        (__builtin_isinf(narrowed) && !__builtin_isinf(parsed)))
        return {ptr, std::errc::result_out_of_range};
    value = narrowed;
    return {ptr, std::errc()};
}

// The shortest decimal digits that read back to value, and the power of ten of the first one.
template <typename T> inline void ShortestDigits(T value, std::string& digits, int& exponent) {
    constexpr int kMax = sizeof(T) == 4 ? 9 : 17;
    char buf[64];
    for (int p = 1; p <= kMax; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(value));
        const T back = sizeof(T) == 4 ? static_cast<T>(std::strtof(buf, nullptr))
                                      : static_cast<T>(std::strtod(buf, nullptr));
        if (back == value || p == kMax) break;
    }
    // buf is "d.ddde[+-]xx" (no sign: value is positive here).
    const char* e = std::strchr(buf, 'e');
    digits.clear();
    for (const char* c = buf; c < e; ++c)
        if (*c != '.') digits += *c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    exponent = std::atoi(e + 1);
}

inline std::string Fixed(const std::string& d, int e) {
    std::string out;
    if (e >= 0) {
        const size_t whole = static_cast<size_t>(e) + 1;
        out = d.substr(0, std::min(whole, d.size()));
        if (d.size() < whole) out.append(whole - d.size(), '0');
        if (d.size() > whole) out += "." + d.substr(whole);
    } else {
        out = "0." + std::string(static_cast<size_t>(-e - 1), '0') + d;
    }
    return out;
}

inline std::string Scientific(const std::string& d, int e) {
    std::string out = d.substr(0, 1);
    if (d.size() > 1) out += "." + d.substr(1);
    const int a = e < 0 ? -e : e;
    out += e < 0 ? "e-" : "e+";
    if (a < 10) out += '0';
    out += std::to_string(a);
    return out;
}

template <typename T>
inline std::to_chars_result ToCharsFloat(char* first, char* last, T value, bool fixedOnly) {
    std::string text;
    if (__builtin_isnan(value)) {
        text = __builtin_signbit(value) ? "-nan" : "nan";
    } else if (__builtin_isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = __builtin_signbit(value) ? "-0" : "0";
    } else {
        std::string d;
        int e = 0;
        ShortestDigits(value < 0 ? -value : value, d, e);
        std::string fixed = Fixed(d, e);
        text = fixed;
        if (!fixedOnly) {
            std::string sci = Scientific(d, e);
            if (sci.size() < fixed.size()) text = sci;
        }
        if (value < 0) text = "-" + text;
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

} // namespace sw::compat

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return sw::compat::ToCharsFloat(first, last, value, false);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return sw::compat::ToCharsFloat(first, last, value, false);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return sw::compat::ToCharsFloat(first, last, value, format == chars_format::fixed);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return sw::compat::ToCharsFloat(first, last, value, format == chars_format::fixed);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return sw::compat::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return sw::compat::FromCharsFloat(first, last, value);
}
} // namespace std

#endif
