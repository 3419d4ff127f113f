/*
 * Picks the plural category of a number by language index and uses it to choose and fill in one
 * form of a "category:text|..." string. CountedText asks PluralCategoryFor for the category, turns
 * it into a name and scans the forms for that name. MissingPluralForms scans the same format
 * against PluralCategoriesOf, so that list must stay in step with the rule's branches. Nothing
 * here holds state between calls.
 */
#include "state/PluralRule.h"

#include <array>

namespace sw {

namespace {

// Spanish, Portuguese, French and Italian say "de" after a round million ("1 millón de monedas").
bool IsRoundMillion(std::uint64_t i) {
    return i != 0 && i % 1000000 == 0;
}

} // namespace

PluralCategory PluralCategoryFor(int g, std::int64_t n) {
    // Negating after the cast to unsigned keeps the lowest int64 value defined; a signed negation
    // would overflow.
    const std::uint64_t i = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    switch (g) {
    case 0: { // Russian
        const auto m10 = i % 10;
        const auto m100 = i % 100;
        // 21 is One but 11 falls through to Many; likewise 22 is Few and 12 is Many. 0 is Many.
        if (m10 == 1 && m100 != 11) return PluralCategory::One;
        if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return PluralCategory::Few;
        return PluralCategory::Many;
    }
    case 2: // Spanish
    case 7: // Italian
        if (i == 1) return PluralCategory::One;
        return IsRoundMillion(i) ? PluralCategory::Many : PluralCategory::Other;
    case 3: // Portuguese (Brazil): 0 and 1 are both "one"
    case 5: // French
        if (i <= 1) return PluralCategory::One;
        return IsRoundMillion(i) ? PluralCategory::Many : PluralCategory::Other;
    case 4: // Indonesian: one form for every number
        return PluralCategory::Other;
    default: // English, Dutch
        return i == 1 ? PluralCategory::One : PluralCategory::Other;
    }
}

std::vector<PluralCategory> PluralCategoriesOf(int g) {
    using C = PluralCategory;
    switch (g) {
    case 0:
        return {C::One, C::Few, C::Many};
    case 2:
    case 3:
    case 5:
    case 7:
        return {C::One, C::Many, C::Other};
    case 4:
        return {C::Other};
    default:
        return {C::One, C::Other};
    }
}

std::vector<std::string> MissingPluralForms(std::string_view forms, int g) {
    std::vector<std::string> missing;
    for (const PluralCategory c : PluralCategoriesOf(g)) {
        // The colon makes the whole name match. For Russian, "one:a|other:b" yields "few" and
        // "many", even though CountedText would fall back to "other" for them.
        const std::string prefix = std::string(PluralCategoryName(c)) + ":";
        bool found = false;
        for (std::size_t start = 0; start <= forms.size();) {
            const std::size_t bar = forms.find('|', start);
            if (forms.compare(start, prefix.size(), prefix) == 0) found = true;
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        if (!found) missing.emplace_back(PluralCategoryName(c));
    }
    return missing;
}

std::string_view PluralCategoryName(PluralCategory c) {
    // Indexed by the enum's value, so the order must follow PluralCategory.
    static constexpr std::array<std::string_view, 4> kNames{"one", "few", "many", "other"};
    return kNames[static_cast<std::size_t>(c)];
}

std::string CountedText(std::string_view forms, int g, std::int64_t n) {
    const std::string_view wanted = PluralCategoryName(PluralCategoryFor(g, n));
    std::string_view first, other, chosen;
    bool haveFirst = false, haveOther = false, haveChosen = false;
    std::size_t start = 0;
    // `<=` lets an empty text, or the end after a trailing '|', count as one empty form.
    while (start <= forms.size()) {
        const std::size_t bar = forms.find('|', start);
        const std::string_view form = forms.substr(start, bar == std::string_view::npos ? bar : bar - start);
        const std::size_t colon = form.find(':');
        // A form without a colon has no name and can only be picked as the first form; later
        // colons stay in the text.
        const std::string_view name =
            colon == std::string_view::npos ? std::string_view{} : form.substr(0, colon);
        const std::string_view text = colon == std::string_view::npos ? form : form.substr(colon + 1);
        if (!haveFirst) first = text, haveFirst = true;
        if (!haveChosen && name == wanted) chosen = text, haveChosen = true;
        if (!haveOther && name == "other") other = text, haveOther = true;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // The flags, not emptiness, decide, so a matching form with empty text still wins.
    const std::string_view pick = haveChosen ? chosen : haveOther ? other : first;
    std::string out;
    const std::string number = std::to_string(n);
    for (std::size_t k = 0; k < pick.size(); ++k) {
        if (pick.compare(k, 3, "{n}") == 0) {
            out += number;
            // With the loop's own step this passes all three characters of "{n}".
            k += 2;
        } else {
            out += pick[k];
        }
    }
    return out;
}

} // namespace sw
