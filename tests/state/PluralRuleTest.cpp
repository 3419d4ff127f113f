/*
 * Tests plural handling without the language file, in two layers. The first feeds sample numbers
 * for eight languages to PluralCategoryFor and compares the category. The second gives CountedText
 * small hand-written texts and checks the whole path: choose the category, find its form, fall
 * back if it is absent, and fill in the number. Languages are named by the same indexes as in the
 * language table, so a change of order there has to be repeated in both tables here.
 */
#include "state/PluralRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace sw {
namespace {

// The sample numbers of one language, sorted by the category they belong to. An empty list means
// there is no sample for that category and its loop does nothing. The language code is used just
// to label a failure.
struct Examples {
    int g;
    const char* language;
    std::vector<std::int64_t> one, few, many, other;
};

// CLDR's own example numbers for each category of each language's cardinal rule (whole numbers).
const std::vector<Examples> kCldr = {
    {0,
     "ru",
     {1, 21, 31, 41, 51, 61, 71, 81, 101, 1001},
     {2, 3, 4, 22, 23, 24, 32, 33, 34, 102, 1002},
     {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 100, 111, 112, 1000, 10000, 100000},
     {}},
    {1, "en", {1}, {}, {}, {0, 2, 3, 4, 5, 11, 16, 100, 1000, 10000, 100000, 1000000}},
    {2, "es", {1}, {}, {1000000, 2000000, 1000000000}, {0, 2, 3, 16, 100, 1000, 10000, 100000, 1000001}},
    {3, "pt", {0, 1}, {}, {1000000, 3000000}, {2, 3, 17, 100, 1000, 10000, 100000}},
    {4, "id", {}, {}, {}, {0, 1, 2, 15, 100, 1000, 10000, 100000, 1000000}},
    {5, "fr", {0, 1}, {}, {1000000, 5000000}, {2, 3, 17, 100, 1000, 10000, 100000}},
    {6, "nl", {1}, {}, {}, {0, 2, 3, 16, 100, 1000, 10000, 100000, 1000000}},
    {7, "it", {1}, {}, {1000000, 4000000}, {0, 2, 3, 16, 100, 1000, 10000, 100000}},
};

TEST(PluralRule, EveryLanguageGivesCldrsCategoryForCldrsExamples) {
    for (const auto& e : kCldr) {
        // Pairs each category with a pointer to its list, so one loop serves all four and the
        // vectors aren't copied.
        const std::pair<PluralCategory, const std::vector<std::int64_t>*> groups[] = {
            {PluralCategory::One, &e.one},
            {PluralCategory::Few, &e.few},
            {PluralCategory::Many, &e.many},
            {PluralCategory::Other, &e.other}};
        for (const auto& [category, numbers] : groups)
            for (std::int64_t n : *numbers)
                EXPECT_EQ(PluralCategoryName(PluralCategoryFor(e.g, n)), PluralCategoryName(category))
                    << e.language << " " << n;
    }
}

// Follows the fallback with numbers: a million is "many" in Portuguese, the text has no such form,
// so "other" gives "1000000 moedas". The number replaces each {n} in the form, so 7 in "{n}{n}"
// gives "77".
TEST(PluralRule, CountedTextsPickTheirFormFillTheNumberAndFallBack) {
    const char* ru = "one:{n} монета|few:{n} монеты|many:{n} монет|other:{n} монеты";
    struct Case {
        const char* forms;
        int g;
        std::int64_t n;
        const char* want;
    } cases[] = {
        {ru, 0, 1, "1 монета"},
        {ru, 0, 3, "3 монеты"},
        {ru, 0, 6, "6 монет"},
        {ru, 0, 11, "11 монет"},
        {ru, 0, 22, "22 монеты"},
        {"one:{n} coin|other:{n} coins", 1, 1, "1 coin"},
        {"one:{n} coin|other:{n} coins", 1, 0, "0 coins"},
        {"one:{n} pièce|other:{n} pièces", 5, 0, "0 pièce"},
        {"one:{n} moeda|other:{n} moedas", 3, 1000000, "1000000 moedas"}, // no "many" form: "other"
        {"other:{n} koin", 4, 1, "1 koin"},
        {"one:a {n}|other:{n}{n}", 1, 7, "77"},
        {"{n} coins", 1, 1, "1 coins"}, // a plain text has one form for every number
        {"", 0, 5, ""},
    };
    // An empty text stays empty for any number, so a gap in the language table passes through
    // without an error.
    for (const auto& c : cases)
        EXPECT_EQ(CountedText(c.forms, c.g, c.n), c.want) << c.forms << " " << c.n;
}

} // namespace
} // namespace sw
