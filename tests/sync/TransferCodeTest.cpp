/*
 * Checks the form, uniqueness and spread of generated codes, then which typed strings Normalize
 * turns into that same form and which it refuses.
 */
#include "sync/TransferCode.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace sw {
namespace {

TEST(TransferCode, FreshCodesAreWellFormedReadableAndNeverRepeat) {
    std::set<std::string> seen;
    std::array<int, 32> uses{};
    for (int i = 0; i < 2000; ++i) {
        const auto code = TransferCode::Generate();
        // Stops the test here on failure, since the lines below dereference the optional.
        ASSERT_TRUE(code.has_value());
        ASSERT_EQ(code->size(), 19u); // 16 characters in four groups
        EXPECT_EQ(TransferCode::Normalize(*code), *code);
        for (char c : *code)
            if (c != '-') ++uses[TransferCode::kAlphabet.find(c)];
        EXPECT_TRUE(seen.insert(*code).second);
    }
    // Every character of the alphabet turns up (32,000 draws: about 1,000 each).
    for (int u : uses)
        EXPECT_GT(u, 700);
}

TEST(TransferCode, TypedCodesAreReadInAnyCaseWithOrWithoutSeparatorsAndNothingElseIs) {
    EXPECT_EQ(TransferCode::Normalize("k7qm3xpa9dvteh2c"), "K7QM-3XPA-9DVT-EH2C");
    EXPECT_EQ(TransferCode::Normalize(" K7QM 3XPA-9dvt EH2C "), "K7QM-3XPA-9DVT-EH2C");
    // In order: empty, one character short, one too many, then right-length codes ending in O, 1
    // or a non-ASCII byte (negative where char is signed), and slashes as separators.
    for (const char* bad : {"", "K7QM-3XPA-9DVT-EH2", "K7QM-3XPA-9DVT-EH2CX", "K7QM-3XPA-9DVT-EH2O",
                            "K7QM-3XPA-9DVT-EH21", "K7QM-3XPA-9DVT-EH2\xc3", "K7QM/3XPA/9DVT/EH2C"})
        EXPECT_FALSE(TransferCode::Normalize(bad).has_value()) << bad;
}

} // namespace
} // namespace sw
