// Cutting text at a separator: every piece kept, empty ones included.

#include "platform/Split.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

TEST(SplitTest, PiecesBetweenSeparators) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        char separator;
        V pieces;
    };
    // A text with n separators gives n + 1 pieces: "a\nb\n" has two and ends with an empty third,
    // and text without a separator, even the empty text, gives one. Only the separator is removed,
    // so '\r' stays on its piece.
    const Case cases[] = {
        {"a\nb\n", '\n', V{"a", "b", ""}},
        {"a\r\n\nb", '\n', V{"a\r", "", "b"}},
        {"", '\n', V{""}},
        {"\n", '\n', V{"", ""}},
        {"A  B", ' ', V{"A", "", "B"}},
        {"КОТ/CAT", '/', V{"КОТ", "CAT"}},
        {"720x1280", 'x', V{"720", "1280"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.separator), c.pieces) << testing::PrintToString(std::string(c.text));
}

} // namespace
} // namespace sw
