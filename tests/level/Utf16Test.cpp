// Cutting UTF-8 words into letters and counting them in UTF-16 code units.

#include "level/Utf16.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

TEST(Utf16Test, LettersAndLengths) {
    struct Case {
        const char* text;
        std::vector<std::string> letters;
        int units;
    };
    const Case cases[] = {
        {"", {}, 0},
        {"CAT", {"C", "A", "T"}, 3},
        {"ЁЖИК", {"Ё", "Ж", "И", "К"}, 4},
        {"ÉTÉ", {"É", "T", "É"}, 3},
        {"€", {"€"}, 1},                                     // three bytes, one unit
        {"A\xF0\x9F\x98\x80", {"A", "\xF0\x9F\x98\x80"}, 3}, // beyond the BMP: one letter, two units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto letters = Utf16::SplitLetters(c.text);
        ASSERT_TRUE(letters);
        EXPECT_EQ(*letters, c.letters);
        EXPECT_EQ(Utf16::Length(c.text), c.units);
    }
}

TEST(Utf16Test, MalformedTextIsRejected) {
    for (const char* bad :
         {"\xC3", "A\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_FALSE(Utf16::SplitLetters(bad));
        EXPECT_EQ(Utf16::Length(bad), -1);
    }
}

} // namespace
} // namespace sw
