/*
 * Turns crowd figures into the sentence shown at the level end. The two percentages are rounded
 * first, and those whole numbers decide both the wording and the panel colour flag. Player counts
 * are shortened by picking a size band, dividing, and rounding on decimal text rather than in
 * binary.
 */
#include "level/CrowdText.h"

#include "platform/Math.h"
#include "state/LangSystem.h"

#include <algorithm>
#include <charconv>

namespace sw {

CrowdText CrowdText::For(float othersPercent, int people, float mine, int g,
                         const std::string& decimalSeparator) {
    const lang& t = LangSystem::lng;
    const int d = Nearest(othersPercent);
    // Clamped before scaling, so a fraction outside 0..1 still reads as 0 or 100 percent.
    const int e = Nearest(std::clamp(mine, 0.0f, 1.0f) * 100.0f);
    const std::string count = People(people, decimalSeparator);
    CrowdText out;
    if (d == e)
        out.text = LangSystem::Text(t.networkStat4, g) + count + LangSystem::Text(t.networkStat5, g) +
                   std::to_string(d) + LangSystem::Text(t.networkStat6, g);
    else
        out.text = LangSystem::Text(t.networkStat1, g) + count + LangSystem::Text(t.networkStat2, g) +
                   LangSystem::Percent(d, g) + "\n" + LangSystem::Text(t.networkStat3, g) +
                   LangSystem::Percent(e, g);
    // Compares the rounded figures, so the flag is never set beside the sentence for equal
    // figures.
    out.worse = e < d;
    return out;
}

std::string CrowdText::First(int language) {
    return LangSystem::Text(LangSystem::lng.networkFirst, language);
}

namespace {

// q with at most `decimals` decimals, halves away from zero, trailing zeros and a bare separator
// dropped. Rounds the float's shortest decimal form, the digits a reader sees (1.005 gives 1.01).
std::string FormatShort(float q, int decimals, const std::string& separator) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::fixed);
    std::string digits(buf, r.ptr);
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // Guarantees that the digit deciding the rounding exists: for 2000 people, "2" has no
    // fraction, so it becomes "000". Longer fractions are not cut here.
    frac.resize(std::max<std::size_t>(frac.size(), static_cast<std::size_t>(decimals) + 1), '0');
    const bool roundUp = frac[static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = whole + frac.substr(0, static_cast<std::size_t>(decimals));
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        // Carries through trailing nines. 9995 people give 9.995, kept "999" turns to "000", and
        // the 1 put in front makes "1000", read as 10.00 and shown as "10K".
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
            kept[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    // Split from the right, because a carry may have made the whole part one digit longer.
    std::string intPart = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    std::string fracPart = kept.substr(kept.size() - static_cast<std::size_t>(decimals));
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    return fracPart.empty() ? intPart : intPart + separator + fracPart;
}

} // namespace

std::string CrowdText::People(int people, const std::string& decimalSeparator) {
    struct Band {
        int below;
        float divisor;
        int decimals;
        const char* suffix;
    };
    // Ascending limits, since the first match wins. The decimals shrink as the whole part grows:
    // 12345 takes the second row and gives "12.3K".
    static constexpr Band kBands[] = {
        {10000, 1000.0f, 2, "K"},       {100000, 1000.0f, 1, "K"},       {1000000, 1000.0f, 0, "K"},
        {10000000, 1000000.0f, 2, "M"}, {100000000, 1000000.0f, 1, "M"}, {1000000000, 1000000.0f, 0, "M"},
    };
    if (people < 1000) return std::to_string(people);
    for (const Band& b : kBands)
        if (people < b.below)
            return FormatShort(static_cast<float>(people) / b.divisor, b.decimals, decimalSeparator) +
                   b.suffix;
    return "1B";
}

} // namespace sw
