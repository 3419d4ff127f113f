#pragma once
// Counted texts ("1 coin", "2 монеты", "5 монет") by each language's plural rule (CLDR's cardinal
// categories for whole numbers), one rule per language index of the language table.
//
// A counted text in the language file lists its forms as "category:text" joined by "|", for example
// "one:{n} монета|few:{n} монеты|many:{n} монет|other:{n} монеты"; {n} stands for the number. A form
// the language's rule asks for but the text lacks falls back to "other", then to the first form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class PluralCategory { One, Few, Many, Other };

// The category of whole number n (negative numbers take the category of their size) in language g
// (0 Russian, 1 English, 2 Spanish, 3 Portuguese, 4 Indonesian, 5 French, 6 Dutch, 7 Italian); any
// other index follows English.
PluralCategory PluralCategoryFor(int g, std::int64_t n);

std::string_view PluralCategoryName(PluralCategory c);

// Every category language g's rule gives some whole number: the forms a counted text of g must hold.
std::vector<PluralCategory> PluralCategoriesOf(int g);

// The categories of language g that `forms` has no form for, by name; empty when it is complete.
std::vector<std::string> MissingPluralForms(std::string_view forms, int g);

// The form of a counted text for n, with {n} replaced by n in decimal.
std::string CountedText(std::string_view forms, int g, std::int64_t n);

} // namespace sw
