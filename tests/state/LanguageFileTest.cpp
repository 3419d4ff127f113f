// The shipped language file read through the real table: counted texts by each language's plural
// rule, and the wording rules that hold across fields (one on/off pair, one percent sign).
#include "platform/FileSystem.h"
#include "state/LangSystem.h"
#include "state/PluralRule.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

// Reads and parses the file anew on each call. A function that returns a value can't use the
// ASSERT macros, so a missing file is recorded as a failure and the work goes on with empty text
// instead of reading an absent optional.
lang Shipped() {
    const auto text = ReadWholeFile(std::string(SW_SOURCE_ASSETS_DIR) + "/lang.json");
    EXPECT_TRUE(text.has_value());
    lang t;
    EXPECT_EQ(LangSystem::Parse(text.value_or(""), t), "");
    return t;
}

// Two steps are tested together: Text picks the entry of language g, which holds all plural forms,
// and CountedText picks the form for n and puts the number in.
TEST(LanguageFile, CoinsAreCountedByEachLanguagesRule) {
    const lang t = Shipped();
    struct Case {
        int g;
        std::int64_t n;
        const char* text;
    };
    // The rows sit where the rules differ. In Russian 21 is singular but 11 is not, and 22 goes
    // with 2. Zero is singular in French and Portuguese but plural in English. A Spanish million
    // needs "de" before the noun, and Indonesian has one form for all numbers.
    const Case cases[] = {
        {0, 1, "1 монета"},   {0, 2, "2 монеты"},
        {0, 4, "4 монеты"},   {0, 5, "5 монет"},
        {0, 11, "11 монет"},  {0, 21, "21 монета"},
        {0, 22, "22 монеты"}, {0, 0, "0 монет"},
        {1, 1, "1 coin"},     {1, 6, "6 coins"},
        {1, 0, "0 coins"},    {2, 1, "1 moneda"},
        {2, 3, "3 monedas"},  {2, 1000000, "1000000 de monedas"},
        {3, 0, "0 moeda"},    {3, 5, "5 moedas"},
        {4, 1, "1 koin"},     {4, 6, "6 koin"},
        {5, 0, "0 pièce"},    {5, 1, "1 pièce"},
        {5, 2, "2 pièces"},   {6, 1, "1 munt"},
        {6, 3, "3 munten"},   {7, 1, "1 moneta"},
        {7, 4, "4 monete"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountedText(LangSystem::Text(t.coinsCount, c.g), c.g, c.n), c.text) << c.g << " " << c.n;
}

TEST(LanguageFile, EveryCountedTextHasEveryFormItsLanguageNeedsAndSaysTheNumber) {
    const auto text = ReadWholeFile(std::string(SW_SOURCE_ASSETS_DIR) + "/lang.json");
    lang t;
    LangSystem::Parse(text.value_or(""), t);
    const std::vector<std::pair<const char*, const std::vector<std::string>*>> counted = {
        {"buycoinsDescriptionText", &t.buycoinsDescriptionText},
        {"hintDescription1Text", &t.hintDescription1Text},
        {"hintDescription2Text", &t.hintDescription2Text},
        {"endPackBonus", &t.endPackBonus},
        {"dailyBonusDescription", &t.dailyBonusDescription},
        {"coinsCount", &t.coinsCount}};
    // Compares the number of fields with LangSystem's own list, so a counted field added there but
    // not here fails the test instead of going unchecked.
    EXPECT_EQ(counted.size(), LangSystem::CountedFieldNames().size());
    for (const auto& [name, list] : counted)
        for (int g = 0; g < LangSystem::kLanguageCount; ++g) {
            // Looks at the forms themselves, so a gap is found even where CountedText would cover
            // it by falling back to "other".
            EXPECT_TRUE(MissingPluralForms((*list)[static_cast<size_t>(g)], g).empty()) << name << " " << g;
            // For Russian these numbers reach one, few and many: 1, 2, then 5 and 30. The result
            // must contain the digits, which catches a form that lost its {n}.
            for (std::int64_t n : {1, 2, 5, 30})
                EXPECT_NE(CountedText((*list)[static_cast<size_t>(g)], g, n).find(std::to_string(n)),
                          std::string::npos)
                    << name << " " << g << " " << n;
        }
    // Russian accusative after "за": one coin is "монету", thirty "монет".
    EXPECT_EQ(CountedText(t.hintDescription1Text[0], 0, 30), "Открыть следующую букву за 30 монет?");
    EXPECT_EQ(CountedText(t.hintDescription1Text[0], 0, 1), "Открыть следующую букву за 1 монету?");
    // The English singular inside a full sentence: the form covers the whole text, not just the
    // noun.
    EXPECT_EQ(CountedText(t.dailyBonusDescription[1], 1, 1), "Welcome back! Here is 1 coin for today.");
}

// The sound texts carry their state inside a longer label while the other switches have it as a
// separate word, so the check compares endings in each language.
TEST(LanguageFile, TheSoundSwitchSaysWhatTheComfortSwitchesSay) {
    const lang t = Shipped();
    for (int g = 0; g < LangSystem::kLanguageCount; ++g) {
        const auto ends = [](const std::string& s, const std::string& tail) {
            // The length is checked first because the subtraction is unsigned: a text shorter than
            // the tail would wrap to a huge position, and compare would throw.
            return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
        };
        EXPECT_TRUE(ends(t.settingsSoundsOn[static_cast<size_t>(g)], t.settingsOn[static_cast<size_t>(g)]))
            << g;
        EXPECT_TRUE(ends(t.settingsSoundsOff[static_cast<size_t>(g)], t.settingsOff[static_cast<size_t>(g)]))
            << g;
    }
}

TEST(LanguageFile, FrenchPercentagesKeepTheirNarrowSpace) {
    // Percent is given a number and a language but no table, so the shared one has to be filled
    // before the calls.
    LangSystem::lng = Shipped();
    EXPECT_EQ(LangSystem::Percent(45, 5), "45\u202f%");
    EXPECT_EQ(LangSystem::Percent(45, 1), "45%");
    // Every French text that writes a percentage puts the narrow no-break space before it.
    for (const auto* list :
         {&LangSystem::lng.networkStat6, &LangSystem::lng.shareLine, &LangSystem::lng.shareCrowd}) {
        // Index 5 is French, the same index that gives the narrow space in the Percent call above.
        const std::string& fr = (*list)[5];
        for (std::size_t at = fr.find('%'); at != std::string::npos; at = fr.find('%', at + 1))
            EXPECT_TRUE(at >= 3 && fr.compare(at - 3, 3, "\u202f") == 0) << fr;
    }
}

} // namespace
} // namespace sw
