/*
 * Tests a word fault by fault, the first one found being the answer, and sizes the letter pool;
 * the split comes first because the later tests work on its letters.
 */
#include "level/WordRule.h"

#include "level/Utf16.h"

namespace sw {

WordFault WordRule::Check(std::string_view word, std::vector<std::string>& letters) {
    letters.clear();
    auto split = Utf16::SplitLetters(word);
    if (!split) return WordFault::NotUtf8;
    letters = std::move(*split);
    const int n = static_cast<int>(letters.size());
    // Length cannot be -1 after a successful split, so a difference means some letter took two
    // units.
    if (Utf16::Length(word) != n) return WordFault::BeyondBmp;
    if (n == 0) return WordFault::Empty;
    for (const std::string& c : letters)
        if (static_cast<unsigned char>(c[0]) < 0x20 || c == "\x7f") return WordFault::ControlChar;
    if (n > kMaxWordLetters) return WordFault::TooLong;
    return WordFault::None;
}

int WordRule::PoolSizeFor(int n) {
    if (n <= 5) return 10;
    if (n <= 7) return 2 * n;
    return kMaxWordLetters;
}

} // namespace sw
