// Language file: any text gives a full table, every list eight texts long,
// so no reader of the table can step past a list's end.

#include "FuzzCheck.h"
#include "state/LangSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
using List = std::vector<std::string> sw::lang::*;
// Pointers to members let both loops below reach each list by walking one array. A list of the
// table that is not named here gets neither the length check nor the comparison of the two parses.
constexpr List kLists[] = {&sw::lang::menuText,
                           &sw::lang::packNames,
                           &sw::lang::premiumPackNames,
                           &sw::lang::settingsText,
                           &sw::lang::settingsSoundsOn,
                           &sw::lang::settingsSoundsOff,
                           &sw::lang::settingsLanguage,
                           &sw::lang::settingsRateApp,
                           &sw::lang::settingsVkGroup,
                           &sw::lang::language,
                           &sw::lang::buycoinsText,
                           &sw::lang::buycoinsDescriptionText,
                           &sw::lang::continueText,
                           &sw::lang::yesText,
                           &sw::lang::noText,
                           &sw::lang::hintText,
                           &sw::lang::hintDescription1Text,
                           &sw::lang::hintDescription2Text,
                           &sw::lang::unlockDescription,
                           &sw::lang::endPackText,
                           &sw::lang::endPackDescription,
                           &sw::lang::endPackBonus,
                           &sw::lang::dailyBonusText,
                           &sw::lang::dailyBonusDescription,
                           &sw::lang::networkStat1,
                           &sw::lang::networkStat2,
                           &sw::lang::networkStat3,
                           &sw::lang::networkStat4,
                           &sw::lang::networkStat5,
                           &sw::lang::networkStat6};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and length because the input has no terminator; a NUL byte inside it
    // stays part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    sw::lang table;
    // The result is kept but not branched on, so the checks below bind a text that was faulted as
    // much as a clean one.
    const std::string fault = sw::LangSystem::Parse(text, table);
    FUZZ_CHECK(fault.find('\n') == std::string::npos); // one log line at most
    for (List list : kLists) {
        const std::vector<std::string>& texts = table.*list;
        // The length must equal the language count exactly. The loop after it then asks for one
        // index below the valid range and one past it: with eight languages, -1 to 8, ten reads
        // per list, whose results are dropped because only a crash matters.
        FUZZ_CHECK(static_cast<int>(texts.size()) == sw::LangSystem::kLanguageCount);
        // Any index a reader might pass, the unchecked ones included.
        for (int g = -1; g <= sw::LangSystem::kLanguageCount; ++g)
            (void)sw::LangSystem::Text(texts, g).size();
    }
    // Parsing is a function of the text alone.
    sw::lang again;
    // The second parse fills a fresh table, so anything carried over from the first would show up
    // as a different fault or, below, a different list.
    FUZZ_CHECK(sw::LangSystem::Parse(text, again) == fault);
    for (List list : kLists)
        FUZZ_CHECK(again.*list == table.*list);
    return 0;
}
