#pragma once
// Which words the game plays: the one rule the level applies before it builds a level and the
// content check applies before a pack ships, so a pack the check calls clean is a pack that plays.
//
// A word is UTF-8 text of 1 to 16 letters (a letter is one code point), every letter in the Basic
// Multilingual Plane (the length is counted in UTF-16 code units, one per letter there) and none a
// control character.

#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class WordFault {
    None,
    NotUtf8,     // malformed: stray or missing continuation bytes, overlong forms, surrogates
    BeyondBmp,   // a letter that takes two UTF-16 units
    Empty,       // no letters
    ControlChar, // a letter below U+0020, or U+007F
    TooLong,     // more than kMaxWordLetters letters
};

class WordRule {
  public:
    static constexpr int kMaxWordLetters = 16; // the pool's tiles and the answer row's slots

    // The fault of a word, None when it plays. letters holds the word cut into its letters (empty
    // for NotUtf8), so a caller can say how long a word too long is.
    static WordFault Check(std::string_view word, std::vector<std::string>& letters);
    // Letter tiles in the pool for a word of n letters: 10 up to 5, 2n for 6 and 7, 16 from 8.
    static int PoolSizeFor(int n);
};

} // namespace sw
