/*
 * Checks the JSON form of the save record in both directions. Writing is compared byte for byte
 * with an independent serializer, for the one-shot function and for the writer that caches the
 * text of entries. The cache depends on an order of calls: change an entry, call Invalidate with
 * its index, then write. Reading accepts any member order and fills gaps with fresh values, but
 * refuses wrong types and ranges without touching the target. The last two tests cover the
 * record's own rules for pack ids, covers and resets.
 */
#include "state/SaveCodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <utility>

namespace sw {
namespace {

// The reference serializer: a DOM in declaration order, dumped compact.
std::string NlohmannDump(const saveFile& save) {
    // Uses ordered_json because the plain type sorts members by name, which would put
    // premiumSheets before sheets and break the byte comparison.
    auto entries = [](const std::vector<sheetsSave>& list) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const sheetsSave& e : list) {
            nlohmann::ordered_json j;
            // A vector of bytes becomes an array of numbers here, not a string or a binary value.
            j["bytes"] = e.bytes;
            j["hint1Count"] = e.hint1Count;
            j["isHint2"] = e.isHint2;
            j["language"] = e.language;
            array.push_back(std::move(j));
        }
        return array;
    };
    nlohmann::ordered_json root;
    root["sheets"] = entries(save.sheets);
    root["premiumSheets"] = entries(save.premiumSheets);
    return root.dump();
}

// A record with every kind of value: long random PNG-like bytes, empty and
// single-byte arrays, the extremes of the 32-bit fields.
saveFile MakeVaried(unsigned seed) {
    // A fixed seed gives the same record on each run, and the raw generator is used without a
    // distribution, whose results may differ between standard libraries.
    std::mt19937 rng(seed);
    saveFile save = saveFile::Fresh();
    // Steps of three fill entries 0, 3, 6 and so on up to 18. Entries 1 and 2 stay free for the
    // special cases below.
    for (size_t i = 0; i < save.sheets.size(); i += 3) {
        // Gives 1000 to 5999 bytes, so a later test can change byte 500 of entry 3 without
        // checking the length.
        save.sheets[i].bytes.resize(1000 + rng() % 5000);
        for (uint8_t& b : save.sheets[i].bytes)
            b = static_cast<uint8_t>(rng());
        save.sheets[i].hint1Count = static_cast<int32_t>(rng() % 7);
        save.sheets[i].language = static_cast<int32_t>(rng() % 8);
    }
    save.sheets[1].bytes.clear();
    save.sheets[2].bytes = {255};
    save.premiumSheets[0].isHint2 = 1;
    save.premiumSheets[3].hint1Count = INT32_MIN;
    save.premiumSheets[4].language = INT32_MAX;
    // Covers one, two and three digits and the steps between them: 9 to 10 and 99 to 100.
    save.premiumSheets[9].bytes = {0, 9, 10, 99, 100, 255};
    return save;
}

// A fresh entry holds a single zero byte, not an empty array. The two are different values in the
// file.
const char* const kFreshEntry = R"({"bytes":[0],"hint1Count":0,"isHint2":0,"language":0})";

// Joins n copies with commas and puts none before the first, so "x" three times gives "x,x,x" and
// zero copies give an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + s;
    return out;
}

TEST(SaveCodecTest, FreshRecordIsTheCompactFormByteForByte) {
    const std::string want = R"({"sheets":[)" + Repeat(kFreshEntry, 20) + R"(],"premiumSheets":[)" +
                             Repeat(kFreshEntry, 10) + "]}";
    EXPECT_EQ(WriteSaveJson(saveFile::Fresh()), want);
    // A new writer has nothing cached yet, so its first output must equal that of the plain
    // function.
    SaveJsonWriter writer;
    EXPECT_EQ(writer.Write(saveFile::Fresh()), want);
}

TEST(SaveCodecTest, WriterMatchesNlohmannByteForByte) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const saveFile save = MakeVaried(seed);
        EXPECT_EQ(WriteSaveJson(save), NlohmannDump(save)) << seed;
    }
}

TEST(SaveCodecTest, CachedWriterFollowsEveryChangeItIsTold) {
    saveFile save = MakeVaried(7);
    SaveJsonWriter writer;
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));

    // Same length, one byte different: the owner marks the entry.
    save.sheets[3].bytes[500] ^= 1;
    // The length is unchanged, so the size of the byte array can't reveal the edit. The writer
    // learns of it from this call.
    writer.Invalidate(3);
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));
    save.premiumSheets[2].hint1Count = 2;
    // One index runs through both lists, the ordinary entries first. With 20 of those, premium
    // entry 2 is number 22.
    writer.Invalidate(save.sheets.size() + 2);
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));
    save.sheets[0].ResetForNextLevel();
    writer.Invalidate(0);
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));
    // An entry not marked keeps the text it had: nothing compares the covers.
    const std::string before = writer.Write(save);
    save.sheets[5].hint1Count += 1;
    // Entry 5 has changed but wasn't marked, so the old text is the expected result. Whoever edits
    // a record has to call Invalidate, or the change doesn't reach the output.
    EXPECT_EQ(writer.Write(save), before);
    writer.Invalidate(5);
    // The record may even change shape (a caller's own record, not the game's).
    save.sheets.pop_back();
    // One entry leaves the first list and one joins the second, so 20 and 10 become 19 and 11 and
    // the total stays 30. The writer has to notice the new shape from the separate sizes, as
    // nothing is marked for it.
    save.premiumSheets.emplace_back();
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));
    // A second write with no change checks that the cache rebuilt for the new shape is right as
    // well.
    EXPECT_EQ(writer.Write(save), NlohmannDump(save));

    // The parts handed to the background writer join to the same text.
    save.premiumSheets[1].bytes.assign(300, 42);
    // The first list now has 19 entries, so premium entry 1 is number 20. Taking the offset from
    // the current size keeps the index right after the change of shape.
    writer.Invalidate(save.sheets.size() + 1);
    std::string joined;
    // The parts are joined with nothing between them, so brackets, member names and commas must
    // already be inside them.
    for (const auto& part : writer.WriteParts(save))
        joined += *part;
    EXPECT_EQ(joined, NlohmannDump(save));
}

TEST(SaveCodecTest, ReadsBackWhatItWrites) {
    const saveFile save = MakeVaried(11);
    saveFile read;
    // Starts from a list of the wrong length, so equality below shows that reading rebuilds it and
    // doesn't rely on entries being there.
    read.sheets.clear();
    ASSERT_TRUE(ReadSaveJson(WriteSaveJson(save), read));
    EXPECT_EQ(read, save);
}

TEST(SaveCodecTest, ReadsAnyValidJsonOfTheSameShape) {
    // Whitespace, members out of order, unknown members of every kind.
    const std::string text = R"(
        { "version": {"nested": [1, 2, {"x": null}]},
          "premiumSheets": [ { "language": 3, "bytes": [ 1 , 2 ], "extra": "text" } ],
          "sheets" : [
            {"isHint2": 1},
            {"hint1Count": 2, "bytes": []},
            {}
          ]
        }
    )";
    saveFile read;
    ASSERT_TRUE(ReadSaveJson(text, read));
    ASSERT_EQ(read.sheets.size(), 20u) << "padded with fresh entries";
    ASSERT_EQ(read.premiumSheets.size(), 10u);
    EXPECT_EQ(read.sheets[0].isHint2, 1);
    EXPECT_EQ(read.sheets[0].bytes, std::vector<uint8_t>{0}) << "a missing member keeps its fresh value";
    EXPECT_EQ(read.sheets[1].hint1Count, 2);
    // An empty array that is present stays empty, while a missing one gives the fresh single zero
    // byte.
    EXPECT_TRUE(read.sheets[1].bytes.empty());
    EXPECT_EQ(read.sheets[2], sheetsSave{});
    EXPECT_EQ(read.sheets[19], sheetsSave{});
    EXPECT_EQ(read.premiumSheets[0].language, 3);
    EXPECT_EQ(read.premiumSheets[0].bytes, (std::vector<uint8_t>{1, 2}));

    saveFile empty;
    // An object without either list is valid and yields a complete fresh record. An empty text, by
    // contrast, is refused in the malformed cases below.
    ASSERT_TRUE(ReadSaveJson("{}", empty));
    EXPECT_EQ(empty, saveFile::Fresh());
}

// Lists of 25 and 12 are cut to 20 and 10. Entries within the limit are still checked, as
// {"sheets":[1]} fails in the next test, but those beyond it need only be valid JSON.
TEST(SaveCodecTest, ExtraEntriesAreIgnored) {
    sheetsSave marked;
    marked.hint1Count = 5;
    const std::string entry = R"({"bytes":[0],"hint1Count":5,"isHint2":0,"language":0})";
    // Past the 20th and 10th entry even values of another type do not matter.
    const std::string text = R"({"sheets":[)" + Repeat(entry, 25) + R"(,"junk"],"premiumSheets":[)" +
                             Repeat(entry, 12) + R"(,[1,2]]})";
    saveFile read;
    ASSERT_TRUE(ReadSaveJson(text, read));
    EXPECT_EQ(read.sheets, std::vector<sheetsSave>(20, marked));
    EXPECT_EQ(read.premiumSheets, std::vector<sheetsSave>(10, marked));
}

TEST(SaveCodecTest, MalformedFilesFailAndLeaveTheRecordAlone) {
    // Numbers must be written as integers: 1.0 and 1e2 fail although their values are whole. The
    // three large ones lie one above INT32_MAX, one below INT32_MIN, and at 2 to the power 64,
    // which doesn't fit a 64-bit integer either. The case with good sheets and a bad premium entry
    // shows that a late error also discards what was read before it.
    const char* const cases[] = {
        "",
        "   ",
        "not json",
        R"({"sheets":[{"bytes":[0]})",    // truncated
        R"({"sheets":[{"bytes":[0,]}]})", // trailing comma
        "null",
        "[]",
        "42",
        R"({"sheets":{}})",
        R"({"sheets":null})",
        R"({"premiumSheets":"x"})",
        R"({"sheets":[1]})",
        R"({"sheets":[{"bytes":"AAEC"}]})", // Base64 is not our form
        R"({"sheets":[{"bytes":[256]}]})",
        R"({"sheets":[{"bytes":[-1]}]})",
        R"({"sheets":[{"bytes":[1.5]}]})",
        R"({"sheets":[{"bytes":[1.0]}]})",
        R"({"sheets":[{"bytes":[1e2]}]})",
        R"({"sheets":[{"bytes":[true]}]})",
        R"({"sheets":[{"bytes":[null]}]})",
        R"({"sheets":[{"hint1Count":"1"}]})",
        R"({"sheets":[{"hint1Count":2.5}]})",
        R"({"sheets":[{"isHint2":2147483648}]})",
        R"({"sheets":[{"language":-2147483649}]})",
        R"({"sheets":[{"language":18446744073709551616}]})",
        R"({"sheets":[{}],"premiumSheets":[{"isHint2":false}]})",
        "{\"sheets\":[]} trailing",
    };
    // A varied record, so that a reset to fresh values or a partly stored result would be seen as
    // a difference.
    const saveFile sentinel = MakeVaried(3);
    for (const char* text : cases) {
        saveFile out = sentinel;
        EXPECT_FALSE(ReadSaveJson(text, out)) << text;
        EXPECT_EQ(out, sentinel) << text;
    }
}

// The last accepted values on both sides. One step further in either direction is among the
// refused cases above.
TEST(SaveCodecTest, Int32ExtremesAreAccepted) {
    saveFile read;
    ASSERT_TRUE(ReadSaveJson(R"({"sheets":[{"hint1Count":-2147483648,"language":2147483647}]})", read));
    EXPECT_EQ(read.sheets[0].hint1Count, INT32_MIN);
    EXPECT_EQ(read.sheets[0].language, INT32_MAX);
}

// Ids 1 to 20 map to index id - 1 and 101 to 110 to index id - 101. The gap between the ranges and
// everything outside them gives null, so callers have to check the result.
TEST(SaveRecordTest, PackIdsMapToTheirEntries) {
    saveFile save;
    struct Case {
        int packId;
        const sheetsSave* want;
    };
    // The expected values are addresses inside save, so the lists must not be resized while the
    // table is in use.
    const Case cases[] = {
        {1, &save.sheets[0]},
        {20, &save.sheets[19]},
        {101, &save.premiumSheets[0]},
        {110, &save.premiumSheets[9]},
        {0, nullptr},
        {-5, nullptr},
        {21, nullptr},
        {99, nullptr},
        {100, nullptr},
        {111, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save.SheetFor(c.packId), c.want) << c.packId;
        // The same lookup through a const record has to find the same entry, not a copy.
        EXPECT_EQ(std::as_const(save).SheetFor(c.packId), c.want) << c.packId;
    }
}

// The limit is on length alone: 15 bytes are no cover and 16 are, whatever they contain. A reset
// returns the bytes and both hint fields to their defaults and leaves the language, here 6, as it
// was.
TEST(SaveRecordTest, SavedCoverNeedsSixteenBytesAndResetKeepsLanguage) {
    sheetsSave entry;
    EXPECT_FALSE(entry.HasSavedCover());
    entry.bytes.assign(15, 1);
    EXPECT_FALSE(entry.HasSavedCover());
    entry.bytes.assign(16, 1);
    EXPECT_TRUE(entry.HasSavedCover());

    entry.hint1Count = 3;
    entry.isHint2 = 1;
    entry.language = 6;
    entry.ResetForNextLevel();
    // Built from a default entry with just the language set, so any other field that survived the
    // reset makes the comparison fail.
    sheetsSave want;
    want.language = 6;
    EXPECT_EQ(entry, want);
}

} // namespace
} // namespace sw
