#pragma once
// Words and letters are UTF-8 text; the game counts their length the way its content was written
// for, in UTF-16 code units. Every alphabet the game ships lies in the Basic Multilingual Plane, so
// there one letter is one code point is one unit ("ЁЖИК" is four letters, four units).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Utf16 {
  public:
    // The text cut into its code points, each as its own UTF-8 string; nullopt for malformed UTF-8
    // (stray continuation bytes, truncated sequences, overlong forms, surrogates, beyond U+10FFFF).
    static std::optional<std::vector<std::string>> SplitLetters(std::string_view text);
    // Length in UTF-16 code units (a code point beyond the BMP counts two); -1 for malformed UTF-8.
    static int Length(std::string_view text);
};

} // namespace sw
