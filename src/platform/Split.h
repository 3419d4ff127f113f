#pragma once
// Cutting text at a separator: word lists into lines, lines into languages, alphabets into letters,
// option values into numbers.

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The pieces between separators; empty pieces are kept ("a  b" at ' ' gives "a", "", "b"), so the
// piece count is always the separator count plus one ("" gives one empty piece).
inline std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace sw
