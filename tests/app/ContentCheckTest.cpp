// The content check finds each kind of fault in a small asset folder, and passes the shipped content.
#include "app/ContentCheck.h"
#include "app/ContentCurve.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Split.h"
#include "state/LangSystem.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace sw {
namespace {

// A small picture of its own for each seed, like a level picture: an emblem of stripes whose angle,
// width and colours follow the seed, `share` of the square wide, on a pale square ground, or on a
// clear ground as a tile's round emblem has.
std::string Picture(int seed, int size = 64, float share = 0.7f, bool clearGround = false) {
    Texture tex(size, size);
    const Color a{0.15f * static_cast<float>(seed % 7), 0.9f - 0.12f * static_cast<float>(seed), 0.2f, 1};
    const Color b{0.95f, 0.3f + 0.1f * static_cast<float>(seed), 1.0f - 0.15f * static_cast<float>(seed), 1};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Position inside the emblem, 0..1 on each axis.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                  v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            u = (u - 0.5f) / share + 0.5f;
            v = (v - 0.5f) / share + 0.5f;
            if (u < 0 || u > 1 || v < 0 || v > 1) {
                tex.SetPixel(x, y, clearGround ? kClear : Color{0.95f, 0.92f, 0.85f, 1});
                continue;
            }
            bool stripe =
                static_cast<int>((u + static_cast<float>(seed) * v) * (1.5f + static_cast<float>(seed))) %
                    2 ==
                0;
            tex.SetPixel(x, y, stripe ? a : b);
        }
    auto png = EncodePng(tex);
    return std::string(png.begin(), png.end());
}

std::string MakeAssets(const std::string& words, const std::string& alphabetLatin) {
    // Each test runs in a process of its own, possibly at the same time: a folder of its own too.
    std::string dir = test::TempFolders::Make("sw-content");
    if (dir.empty()) ADD_FAILURE() << "no temp folder";
    std::filesystem::create_directories(dir + "/packs/1");
    std::string alphabet = "А Б В Г Д Е Ё Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я\n";
    for (int i = 1; i < 8; ++i)
        alphabet += alphabetLatin + "\n";
    WriteFileAtomic(dir + "/alphabet.txt", alphabet);
    std::string lang = "{";
    // Every field the language table reads, so the fixture stays a valid language file as texts are added.
    // Counted texts carry every plural form any language needs.
    const auto counted = LangSystem::CountedFieldNames();
    for (const std::string& f : LangSystem::FieldNames()) {
        const bool isCounted = std::find(counted.begin(), counted.end(), f) != counted.end();
        const std::string text = isCounted ? "one:{n} a|few:{n} b|many:{n} c|other:{n} d" : "a";
        lang += std::string(lang.size() > 1 ? "," : "") + "\"" + f + "\":[";
        for (int g = 0; g < 8; ++g)
            lang += std::string(g ? "," : "") + "\"" + text + "\"";
        lang += "]";
    }
    WriteFileAtomic(dir + "/lang.json", lang + "}");
    WriteFileAtomic(dir + "/packs/1/words.txt", words);
    WriteFileAtomic(dir + "/packs/1/01.png", Picture(1));
    WriteFileAtomic(dir + "/packs/1/02.png", Picture(2));
    WriteFileAtomic(dir + "/packs/1/tile.png", Picture(3));
    WriteFileAtomic(dir + "/packs.json",
                    R"([{"id":1,"premium":false,"minCompleteLevels":0,"words":"packs/1/words.txt",
                        "pictures":["packs/1/01.png","packs/1/02.png"],"image":"packs/1/tile.png"}])");
    return dir;
}

std::vector<std::string> Check(const std::string& dir) {
    Assets a;
    std::string err;
    EXPECT_TRUE(a.Open(dir, err)) << err;
    return CheckContent(a);
}

// Two packs of as many levels as their words have lines, each catalogue entry
// ending in its tail (`first`, `second`), checked.
std::vector<std::string> CheckTwoPacks(const std::string& latin, const std::string& words1,
                                       const std::string& words2, const std::string& first,
                                       const std::string& second) {
    const std::string dir = MakeAssets(words1, latin);
    // Pack 1's first two pictures and its tile come with MakeAssets.
    const auto pictures = [&dir](int pack, const std::string& words, int from) {
        std::string list;
        const auto levels = std::count(words.begin(), words.end(), '\n') + 1;
        for (int k = 1; k <= levels; ++k) {
            const std::string name = "packs/" + std::to_string(pack) + "/0" + std::to_string(k) + ".png";
            list += std::string(list.empty() ? "" : ",") + "\"" + name + "\"";
            if (pack == 2 || k > 2) WriteFileAtomic(dir + "/" + name, Picture(from + k));
        }
        return list;
    };
    std::filesystem::create_directories(dir + "/packs/2");
    WriteFileAtomic(dir + "/packs/2/words.txt", words2);
    WriteFileAtomic(dir + "/packs/2/tile.png", Picture(6));
    const std::string list1 = pictures(1, words1, 4);
    const std::string list2 = pictures(2, words2, 3);
    WriteFileAtomic(
        dir + "/packs.json",
        R"([{"id":1,"premium":false,"minCompleteLevels":0,"words":"packs/1/words.txt","pictures":[)" + list1 +
            R"(],"image":"packs/1/tile.png")" + first +
            R"(},{"id":2,"premium":false,"minCompleteLevels":3,"words":"packs/2/words.txt","pictures":[)" +
            list2 + R"(],"image":"packs/2/tile.png")" + second + "}]");
    return Check(dir);
}

// No fault when `expect` is empty, else that one.
void ExpectOnlyFault(const std::vector<std::string>& faults, const std::string& expect,
                     const std::string& name) {
    if (expect.empty()) {
        EXPECT_EQ(faults, std::vector<std::string>{}) << name;
        return;
    }
    ASSERT_EQ(faults.size(), 1u) << name << ": " << (faults.empty() ? "" : faults[0]);
    EXPECT_NE(faults[0].find(expect), std::string::npos) << name << ": " << faults[0];
}

TEST(ContentCheck, CleanPackPasses) {
    auto dir =
        MakeAssets("ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE",
                   "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z");
    EXPECT_EQ(Check(dir), std::vector<std::string>{});
}

TEST(ContentCheck, EachFaultGetsOneLine) {
    struct Case {
        std::string words, expect;
    };
    const std::string ok2 = "\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE";
    for (const Case& c : {
             Case{"КОТ/CAT/GATO/GATA/KUCING/CHAT/KAT" + ok2, "7 parts, not 8"},
             Case{"КОТ/ABCDEFGHIJKLMNOPQ/GATO/GATA/KUCING/CHAT/KAT/GATTO" + ok2, "longer than 16"},
             Case{"КОТ/CÄT/GATO/GATA/KUCING/CHAT/KAT/GATTO" + ok2, "not in the alphabet"},
             Case{"КОТ/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO", "1 lines for 2 pictures"},
             Case{"КОТ/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nКОТ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE",
                  "used twice"},
         }) {
        auto faults = Check(MakeAssets(c.words, "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z"));
        ASSERT_EQ(faults.size(), 1u) << c.words;
        EXPECT_NE(faults[0].find(c.expect), std::string::npos) << faults[0];
    }
}

TEST(ContentCheck, RefusesACountedTextWithoutAFormItsLanguageNeedsAndAPackWordThatIsAnAnswer) {
    const std::string words =
        "ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE";
    const std::string latin = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
    struct Case {
        std::string member, texts, expect;
    };
    for (const Case& c : {
             // Russian needs one, few and many; English one and other; Indonesian only other.
             Case{"coinsCount", R"(["one:{n} монета|many:{n} монет","one:{n} coin|other:{n} coins","x","x",
                  "other:{n} koin","x","x","x"])",
                  "coinsCount language 0 has no 'few' form"},
             Case{"hintDescription1Text",
                  R"(["one:a|few:b|many:c","other:{n} coins","x","x","other:x","x","x","x"])",
                  "hintDescription1Text language 1 has no 'one' form"},
             Case{"packNames", R"(["Набор","Cat","Paquete","Pacote","Paket","Série","Pakket","Serie"])",
                  "packNames language 1 (Cat) is the answer of a level"},
         }) {
        auto dir = MakeAssets(words, latin);
        auto json = nlohmann::json::parse(*ReadWholeFile(dir + "/lang.json"));
        json[c.member] = nlohmann::json::parse(c.texts);
        // Spanish and the others of "x" lack their forms too: keep the cases to their one fault.
        if (c.member != "packNames")
            for (int g : {2, 3, 5, 6, 7})
                json[c.member][g] = "one:a|many:b|other:c";
        WriteFileAtomic(dir + "/lang.json", json.dump());
        auto faults = Check(dir);
        ASSERT_EQ(faults.size(), 1u) << c.member << ": " << (faults.empty() ? "" : faults[0]);
        EXPECT_NE(faults[0].find(c.expect), std::string::npos) << faults[0];
    }
}

TEST(ContentCheck, TilePictureMayNotShowALevelPicture) {
    const std::string words =
        "ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE";
    const std::string latin = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
    struct Case {
        std::string name, tile, expect; // expect "" for a clean tile
    };
    for (const Case& c : {
             Case{"a picture of its own", Picture(3), ""},
             Case{"the same file as level 2", Picture(2), "shows level picture packs/1/02.png"},
             // Other bytes and another size, the same pixels: caught by decoding, not by comparing files.
             Case{"level 1 at three times the size", Picture(1, 192), "shows level picture packs/1/01.png"},
             // The answer on screen: the level's emblem, a little smaller, on
             // the clear ground of a round tile.
             Case{"level 2's emblem framed as a tile", Picture(2, 64, 0.66f, true),
                  "shows level picture packs/1/02.png"},
             Case{"not a PNG", "x", "tile picture packs/1/tile.png is not a PNG"},
         }) {
        auto dir = MakeAssets(words, latin);
        WriteFileAtomic(dir + "/packs/1/tile.png", c.tile);
        auto faults = Check(dir);
        if (c.expect.empty()) {
            EXPECT_EQ(faults, std::vector<std::string>{}) << c.name;
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << c.name;
        EXPECT_NE(faults[0].find(c.expect), std::string::npos) << c.name << ": " << faults[0];
    }
    // A level picture that is not a PNG is a fault of its own.
    auto dir = MakeAssets(words, latin);
    WriteFileAtomic(dir + "/packs/1/02.png", "x");
    auto faults = Check(dir);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("picture packs/1/02.png is not a PNG"), std::string::npos) << faults[0];
}

TEST(ContentCheck, CurvePacksGoFromEasierToHarder) {
    // Letters over the eight languages: 33 and 33 in pack 1, 27 and 33 in the second pack; each
    // level adds 60 minus its familiarity.
    const std::string latin = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
    struct Case {
        std::string name, first, second, expect; // the packs' catalogue entries' tails; expect "" for clean
    };
    const std::string curve = R"(,"curve":true)";
    for (const Case& c : {
             Case{"both rise", curve + R"(,"familiarity":[50,40])", curve + R"(,"familiarity":[30,36])", ""},
             Case{"a level easier than the one before", curve + R"(,"familiarity":[40,50])",
                  curve + R"(,"familiarity":[30,36])",
                  "pack 1 level 2: difficulty 43, easier than level 1 before it (53)"},
             Case{"a later pack easier", curve + R"(,"familiarity":[50,40])",
                  curve + R"(,"familiarity":[60,60])", "pack 2: easier on average than pack 1 before it"},
             Case{"no familiarity", curve, curve + R"(,"familiarity":[30,36])",
                  "pack 1: follows the curve but has no familiarity"},
             Case{"familiarity out of range", curve + R"(,"familiarity":[50,400])",
                  curve + R"(,"familiarity":[30,36])", "pack 1: follows the curve but has no familiarity"},
             // A pack in its saved order is not judged, nor compared with the curve packs; a "curve"
             // that is not true does not put a pack on the curve.
             Case{"curve not a boolean", R"(,"curve":"yes","familiarity":[40,50])",
                  curve + R"(,"familiarity":[60,60])", ""},
             Case{"saved order", R"(,"familiarity":[40,50])", curve + R"(,"familiarity":[60,60])", ""},
             // The exact edges: a level as hard as the one before is no fault, one point easier is;
             // a pack as hard on average as the one before is none, one point less (over two
             // levels) is; familiarity 0 and 80 are the ends of its range.
             Case{"a level as hard as the one before", curve + R"(,"familiarity":[50,50])",
                  curve + R"(,"familiarity":[30,36])", ""},
             Case{"a level one point easier", curve + R"(,"familiarity":[50,51])",
                  curve + R"(,"familiarity":[30,36])",
                  "pack 1 level 2: difficulty 42, easier than level 1 before it (43)"},
             Case{"a pack as hard as the one before", curve + R"(,"familiarity":[50,40])",
                  curve + R"(,"familiarity":[60,24])", ""},
             Case{"a pack one point easier", curve + R"(,"familiarity":[50,40])",
                  curve + R"(,"familiarity":[60,25])", "pack 2: easier on average than pack 1 before it"},
             Case{"familiarity 80 and 0", curve + R"(,"familiarity":[80,80])",
                  curve + R"(,"familiarity":[0,0])", ""},
             Case{"familiarity 81", curve + R"(,"familiarity":[80,81])", curve + R"(,"familiarity":[0,0])",
                  "pack 1: follows the curve but has no familiarity"},
             Case{"familiarity below 0", curve + R"(,"familiarity":[50,40])",
                  curve + R"(,"familiarity":[-1,0])", "pack 2: follows the curve but has no familiarity"},
         }) {
        const auto faults = CheckTwoPacks(
            latin, "ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE",
            "МОРЕ/SEA/MAR/MAR/LAUT/MER/ZEE/MARE\nЛЕС/SUN/SOL/SOL/MATAHARI/SOLEIL/ZON/SOLE", c.first,
            c.second);
        ExpectOnlyFault(faults, c.expect, c.name);
    }
}

TEST(ContentCheck, APinnedSlotMayBreakTheRiseButStillCountsInThePacksMean) {
    // Pack 1 has three levels of 33, 33 and 27 letters, pack 2 two of 34 and 36; each level adds
    // 60 minus its familiarity. A pinned slot holds a level put in a shipped level's place.
    const std::string latin = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z";
    struct Case {
        std::string name, first, second, expect; // the packs' catalogue entries' tails; expect "" for clean
    };
    const std::string curve = R"(,"curve":true)";
    const std::string harder = curve + R"(,"familiarity":[30,30])"; // 64 and 66
    for (const Case& c : {
             // 43, 53, 27: the last level is the easiest.
             Case{"a pinned slot out of order", curve + R"(,"familiarity":[50,40,60],"pinned":[3])", harder,
                  ""},
             Case{"the same slot unpinned", curve + R"(,"familiarity":[50,40,60])", harder,
                  "pack 1 level 3: difficulty 27, easier than level 2 before it (53)"},
             Case{"no slot pinned", curve + R"(,"familiarity":[50,40,60],"pinned":[])", harder,
                  "pack 1 level 3: difficulty 27, easier than level 2 before it (53)"},
             // 43, 73, 47 and 43, 73, 37: past a pinned slot the rise goes on from the level before it.
             Case{"a level past a pinned slot", curve + R"(,"familiarity":[50,20,40],"pinned":[2])", harder,
                  ""},
             Case{"a level past a pinned slot, easier than the one before",
                  curve + R"(,"familiarity":[50,20,50],"pinned":[2])", harder,
                  "pack 1 level 3: difficulty 37, easier than level 1 before it (43)"},
             // Pack 1's mean is 41 with its pinned level; pack 2's 35, also with both its slots pinned.
             Case{"a later pack easier, pinned or not", curve + R"(,"familiarity":[50,40,60],"pinned":[3])",
                  curve + R"(,"familiarity":[60,60],"pinned":[1,2])",
                  "pack 2: easier on average than pack 1 before it"},
             Case{"a slot beyond the pack", curve + R"(,"familiarity":[50,40,60],"pinned":[4])", harder,
                  "pack 1: pinned slots must be level numbers 1..3"},
             Case{"slot 0", curve + R"(,"familiarity":[50,40,60],"pinned":[0])", harder,
                  "pack 1: pinned slots must be level numbers 1..3"},
             Case{"pinned not a list", curve + R"(,"familiarity":[50,40,60],"pinned":3)", harder,
                  "pack 1: pinned slots must be level numbers 1..3"},
         }) {
        const auto faults = CheckTwoPacks(
            latin,
            "ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE\n"
            "МОРЕ/SEA/MAR/MAR/LAUT/MER/ZEE/MARE",
            "ВОДА/SUN/SOL/SOL/MATAHARI/SOLEIL/ZON/SOLE\nЛЕС/FOX/ZORRO/RAPOSA/RUBAH/RENARD/VOS/VOLPE", c.first,
            c.second);
        ExpectOnlyFault(faults, c.expect, c.name);
    }
}

TEST(ContentCheck, ALevelsRarityIsSixtyLessItsFamiliarityAndNeverBelowZero) {
    // CAT/GATO/...: 33 letters over the eight languages.
    const std::vector<std::string> words = Split("ЁЖИК/CAT/GATO/GATA/KUCING/CHAT/KAT/GATTO", '/');
    struct Case {
        int familiarity, difficulty;
    };
    for (const Case& c : {Case{0, 93}, Case{59, 34}, Case{60, 33}, Case{61, 33}, Case{80, 33}})
        EXPECT_EQ(LevelDifficulty(words, c.familiarity), c.difficulty) << "familiarity " << c.familiarity;
    // A word the game refuses counts no letters; the others still count.
    std::vector<std::string> oneBad = words;
    oneBad[1] = "C\x01T";
    EXPECT_EQ(LevelDifficulty(oneBad, 60), 30);
}

TEST(ContentCheck, ShippedContentIsClean) {
    Assets a;
    std::string err;
    ASSERT_TRUE(a.Open(SW_SOURCE_ASSETS_DIR, err)) << err;
    EXPECT_EQ(CheckContent(a), std::vector<std::string>{});
    EXPECT_GE(a.Packs().size(), 28u);
}

TEST(ContentCheck, WordsTheGameRefusesAreFaultsEvenWhenTheAlphabetHasTheirLetters) {
    // Each bad form is also an alphabet entry, so only the game's own word rule can find it.
    const std::string alphabet = "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z \xC0\xAF \xED\xA0\x80 "
                                 "\xF0\x9F\x98\x80 \x01";
    struct Case {
        const char* what;
        std::string word;
        std::string expect;
    };
    const Case cases[] = {
        {"overlong form", "C\xC0\xAFT", "empty or not UTF-8"},
        {"surrogate", "C\xED\xA0\x80T", "empty or not UTF-8"},
        {"beyond the Basic Multilingual Plane", "C\xF0\x9F\x98\x80T", "beyond the Basic Multilingual Plane"},
        {"control character", "C\x01T", "control character"},
    };
    const std::string ok2 = "\nДОМ/DOG/PERRO/CAO/ANJING/CHIEN/HOND/CANE";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto faults = Check(MakeAssets("КОТ/" + c.word + "/GATO/GATA/KUCING/CHAT/KAT/GATTO" + ok2, alphabet));
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults[0].find("level 1 language 1"), std::string::npos) << faults[0];
        EXPECT_NE(faults[0].find(c.expect), std::string::npos) << faults[0];
    }
}

} // namespace
} // namespace sw
