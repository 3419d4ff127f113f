// The record key: SHA-256 against the FIPS 180 examples and lengths around
// the padding's block boundaries, and the code's spellings that name one record.
#include "SyncCode.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::array<std::uint8_t, 32>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Sha256, MatchesTheStandardsExamplesAndEveryPaddingCase) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(Hex(sw::Sha256(c.message)), c.digest);
    }
}

TEST(SyncCode, SpellingsOfOneCodeShareAKeyAndAnythingElseHasNone) {
    const auto key = sw::SyncCode::KeyFor("K7QM-3XPA-9DVT-EH2C");
    ASSERT_TRUE(key);
    for (const char* same : {"k7qm-3xpa-9dvt-eh2c", "K7QM3XPA9DVTEH2C", " K7QM 3XPA\t9DVT-EH2C "})
        EXPECT_EQ(sw::SyncCode::KeyFor(same), key) << same;
    EXPECT_NE(sw::SyncCode::KeyFor("K7QM-3XPA-9DVT-EH2D"), key);
    // The key is not the plain hash of the code: it is tied to this use.
    EXPECT_NE(*key, sw::Sha256("K7QM-3XPA-9DVT-EH2C"));
    EXPECT_NE(*key, sw::Sha256("K7QM3XPA9DVTEH2C"));
    for (const char* bad :
         {"", "K7QM-3XPA-9DVT-EH2", "K7QM-3XPA-9DVT-EH2CC", "K7QM-3XPA-9DVT-EH20", "K7QM-3XPA-9DVT-EH2O",
          "K7QM-3XPA-9DVT-EH2I", "K7QM-3XPA-9DVT-EH21", "K7QM.3XPA.9DVT.EH2C"})
        EXPECT_FALSE(sw::SyncCode::KeyFor(bad)) << bad;
}

} // namespace
