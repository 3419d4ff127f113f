// The language table read from the language file, and the first-start choice of language.

#include "state/LangSystem.h"
#include "support/EngineFixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace sw {
namespace {

// FullFile writes one list for each name here. A field that LangSystem expects but this array
// lacks would be reported as missing, as hintText is in the gaps test, and the tests that want an
// empty log would fail. So a new text field in the table needs its name here too.
const char* const kFieldNames[] = {"menuText",
                                   "packNames",
                                   "premiumPackNames",
                                   "settingsText",
                                   "settingsSoundsOn",
                                   "settingsSoundsOff",
                                   "settingsLanguage",
                                   "settingsRateApp",
                                   "settingsVkGroup",
                                   "language",
                                   "buycoinsText",
                                   "buycoinsDescriptionText",
                                   "continueText",
                                   "yesText",
                                   "noText",
                                   "hintText",
                                   "hintDescription1Text",
                                   "hintDescription2Text",
                                   "unlockDescription",
                                   "endPackText",
                                   "endPackDescription",
                                   "endPackBonus",
                                   "dailyBonusText",
                                   "dailyBonusDescription",
                                   "networkStat1",
                                   "networkStat2",
                                   "networkStat3",
                                   "networkStat4",
                                   "networkStat5",
                                   "networkStat6",
                                   "networkFirst",
                                   "turnUpright",
                                   "adTagline",
                                   "adWatchToEnd",
                                   "adPlayNow",
                                   "adMark",
                                   "adDone",
                                   "videoUnavailable",
                                   "saveFailed",
                                   "settingsLargeTiles",
                                   "settingsContrast",
                                   "settingsMotion",
                                   "settingsOn",
                                   "settingsOff",
                                   "albumText",
                                   "albumEmpty",
                                   "shareText",
                                   "shareLine",
                                   "shareCrowd",
                                   "shareShared",
                                   "shareSaved",
                                   "shareCopied",
                                   "shareFailed",
                                   "syncTitle",
                                   "syncIntro",
                                   "syncEnter",
                                   "syncUnlink",
                                   "syncForget",
                                   "syncConfirm",
                                   "syncLinked",
                                   "syncUnknown",
                                   "syncBad",
                                   "syncOffline",
                                   "coinsCount",
                                   "percentSign",
                                   "quitText",
                                   "shareCardTitle",
                                   "shareCardInk",
                                   "adPackLine",
                                   "adOpenPack",
                                   "adAlbumLine",
                                   "adOpenAlbum"};

// A complete language file: text j of member m reads "m:j".
nlohmann::json FullFile() {
    // Starts as an explicit object, so the document would still dump as {} and not null if no name
    // were added.
    nlohmann::json doc = nlohmann::json::object();
    for (const char* name : kFieldNames) {
        nlohmann::json list = nlohmann::json::array();
        // Eight texts match the language indexes 0 to 7 used throughout the tests. The text
        // carries its own field and index, so a list stored under the wrong member or shifted by
        // one shows up in a comparison: networkStat6[3] has to read "networkStat6:3".
        for (int j = 0; j < 8; ++j)
            list.push_back(std::string(name) + ":" + std::to_string(j));
        doc[name] = list;
    }
    return doc;
}

// Runs LangSystem inside a small element tree and leaves the result in the static LangSystem::lng.
// That table is shared between tests, so a test calls Create first and reads lng, the preferences
// and the log afterwards.
class LangSystemTest : public test::EngineFixture {
  protected:
    // Creates the component with this file and device language; returns whether the menu shows.
    bool Create(const std::string& file, const std::string& device) {
        menu = &Root().AddChild("languageMenu");
        // The menu is hidden before Start, so a true result from Create means the start itself
        // switched it on.
        menu->SetActive(false);
        // The component gets its own element beside the menu. Its three inputs are filled in
        // before Start, so they are in place when the engine starts the component.
        LangSystem& lang = Root().AddChild("lang").AddComponent<LangSystem>();
        lang.languageFile = file;
        lang.deviceLanguage = device;
        lang.languageMenu = menu;
        Start();
        return menu->ActiveSelf();
    }
    // Points into the element tree and doesn't own the menu. It is null until Create has run.
    Element* menu = nullptr;
};

// Samples first, last and middle positions in several lists instead of comparing them all. The
// empty log covers the rest, since a missing or short list would leave a line there.
TEST_F(LangSystemTest, CompleteFileFillsEveryList) {
    EXPECT_FALSE(Create(FullFile().dump(), "en"));
    const lang& t = LangSystem::lng;
    EXPECT_EQ(t.menuText.size(), 8u);
    EXPECT_EQ(t.menuText[0], "menuText:0");
    EXPECT_EQ(t.language[7], "language:7");
    EXPECT_EQ(t.networkStat6[3], "networkStat6:3");
    EXPECT_EQ(t.dailyBonusDescription[5], "dailyBonusDescription:5");
    EXPECT_TRUE(LogLines().empty());
}

// One row of the device table: the language tag the device reports, the index expected in the
// preferences, and whether the player is asked to choose.
struct FirstStart {
    const char* device;
    int language;
    bool menu;
};

class FirstStartTest : public LangSystemTest, public ::testing::WithParamInterface<FirstStart> {};

// Nothing is stored under "language" before Create, which is what makes this a first start. Create
// has to run before the preference is read, because the start is what writes it.
TEST_P(FirstStartTest, PicksTheLanguageFromTheDevice) {
    const FirstStart& c = GetParam();
    EXPECT_EQ(Create(FullFile().dump(), c.device), c.menu);
    EXPECT_EQ(engine.Prefs().GetInt("language"), c.language);
}

// Region and encoding suffixes don't matter: "ru-RU" gives 0 and "en_GB.UTF-8" gives 1, with
// either separator. Ukrainian and Belarusian share index 0 with Russian. A tag without a match,
// here "de", an empty one or "C", stores English and opens the menu. The menu flag is thus the one
// thing that tells a real English device from the fallback, as both store 1.
INSTANTIATE_TEST_SUITE_P(Devices, FirstStartTest,
                         ::testing::Values(FirstStart{"uk", 0, false}, FirstStart{"ru-RU", 0, false},
                                           FirstStart{"be", 0, false}, FirstStart{"en_GB.UTF-8", 1, false},
                                           FirstStart{"es", 2, false}, FirstStart{"pt-BR", 3, false},
                                           FirstStart{"id", 4, false}, FirstStart{"fr", 5, false},
                                           FirstStart{"nl", 6, false}, FirstStart{"it", 7, false},
                                           FirstStart{"de", 1, true}, FirstStart{"", 1, true},
                                           FirstStart{"C", 1, true}));

// The device is "de" on purpose: on a first start it opens the menu, so a hidden menu here can
// only come from the stored value.
TEST_F(LangSystemTest, LaterStartKeepsTheStoredLanguageAndShowsNoMenu) {
    engine.Prefs().SetInt("language", 1); // what a first start on a German device left
    EXPECT_FALSE(Create(FullFile().dump(), "de"));
    EXPECT_EQ(engine.Prefs().GetInt("language"), 1);
}

TEST_F(LangSystemTest, ExtraMemberIsIgnored) {
    nlohmann::json doc = FullFile();
    // Two plain strings in braces become a JSON array, not a key and value pair, so the extra
    // member has the same shape as a real field.
    doc["somethingElse"] = {"a", "b"};
    Create(doc.dump(), "en");
    lang expected;
    // Parse returns its complaints as text, and an empty string means it had none. The clean file
    // is parsed into a separate table, which gives the values the extra member must not disturb.
    EXPECT_EQ(LangSystem::Parse(FullFile().dump(), expected), "");
    EXPECT_EQ(LangSystem::lng.menuText, expected.menuText);
    EXPECT_EQ(LangSystem::lng.networkStat1, expected.networkStat1);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(LangSystemTest, EscapedLineFeedIsALineBreak) {
    nlohmann::json doc = FullFile();
    const std::string file = doc.dump();
    // Written by hand as in the file: a backslash and an n inside the JSON string.
    std::string withBreak = file;
    // The quotes are part of the search text. They pin it to the whole value at index 1, where the
    // bare name would first hit the member's key. If the text weren't found, replace would throw
    // std::out_of_range.
    const std::string from = "\"endPackDescription:1\"";
    // The doubled backslash in C++ puts a backslash and an n into the file, and the JSON parser
    // turns those two characters into one line feed.
    withBreak.replace(withBreak.find(from), from.size(), "\"Pack\\ncomplete\"");
    Create(withBreak, "en");
    EXPECT_EQ(LangSystem::lng.endPackDescription[1], "Pack\ncomplete");
}

// The text stops in the middle of the first list, so nothing from it is used, not even the "a"
// already read. The lists still hold eight entries each where checked, which keeps indexing by
// language valid after a failed read.
TEST_F(LangSystemTest, BrokenFileGivesEmptyTextsAndOneLogLine) {
    EXPECT_FALSE(Create("{\"menuText\": [\"a\", ", "en"));
    EXPECT_EQ(LangSystem::lng.menuText, std::vector<std::string>(8, ""));
    EXPECT_EQ(LangSystem::lng.networkStat6, std::vector<std::string>(8, ""));
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("language file"), std::string::npos);
}

// Four kinds of gap in one file. Each empty place takes the list's own text at index 1: yesText
// has three texts, so 3 to 7 become "Yes", and the number in noText becomes "No" while its
// neighbours stay. Without a text at index 1 the place is empty, as in menuText and the missing
// hintText. No gap spreads to another field.
TEST_F(LangSystemTest, GapsFallBackToEnglishElseEmptyWithOneLogLine) {
    nlohmann::json doc = FullFile();
    doc.erase("hintText");
    doc["yesText"] = {"Да", "Yes", "Sí"};                                 // three texts
    doc["noText"] = {"Нет", "No", 5, "Não", "Tidak", "Non", "Nee", "No"}; // a number at index 2
    doc["menuText"] = {"Меню"};                                           // no English to fall back on
    Create(doc.dump(), "en");
    const lang& t = LangSystem::lng;
    EXPECT_EQ(t.hintText, std::vector<std::string>(8, ""));
    EXPECT_EQ(t.yesText, (std::vector<std::string>{"Да", "Yes", "Sí", "Yes", "Yes", "Yes", "Yes", "Yes"}));
    EXPECT_EQ(t.noText[2], "No");
    EXPECT_EQ(t.noText[3], "Não");
    EXPECT_EQ(t.menuText, (std::vector<std::string>{"Меню", "", "", "", "", "", "", ""}));
    EXPECT_EQ(t.packNames[4], "packNames:4");
    // The problems are gathered into one line, so the number of lines stays at one however many
    // fields are affected. The loop below looks for each part separately and doesn't fix their
    // order.
    ASSERT_EQ(LogLines().size(), 1u);
    for (const char* part :
         {"hintText missing", "yesText has 3 texts", "noText has 1 non-texts", "menuText has 1"})
        EXPECT_NE(LogLines()[0].find(part), std::string::npos) << part << " in " << LogLines()[0];
}

// Text is static and takes the list as an argument, so no engine is needed. With two entries, 7
// and -1 are both outside the list and give entry 1. With one entry there is no entry 1 either,
// and the result is empty.
TEST(LangSystemTextTest, OutOfRangeIndexReadsEnglishElseEmpty) {
    const std::vector<std::string> list{"ru", "en"};
    EXPECT_EQ(LangSystem::Text(list, 0), "ru");
    EXPECT_EQ(LangSystem::Text(list, 7), "en");
    EXPECT_EQ(LangSystem::Text(list, -1), "en");
    EXPECT_EQ(LangSystem::Text({"ru"}, 3), "");
}

} // namespace
} // namespace sw
