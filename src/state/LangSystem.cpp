/*
 * Loads the game's texts into one shared record and picks the language for a first start. At
 * creation the language file is parsed into lng, one list per text with one entry per language,
 * and gaps are filled from English. The language index is then stored in the preferences unless
 * one is already there. Lookups take a list and a language index and fall back rather than fail,
 * so a damaged file or an odd index costs a translation, not a crash.
 */
#include "state/LangSystem.h"

#include "platform/Element.h"
#include "platform/Engine.h"
#include "platform/Locale.h"
#include "state/PrefKeys.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace sw {

// Shared by all users of the texts and refilled by OnCreate; Percent reads it directly.
lang LangSystem::lng;

namespace {

using List = std::vector<std::string> lang::*;

// The language file's member names, in the record's declared order.
const std::array<std::pair<const char*, List>, 72> kFields{{
    {"menuText", &lang::menuText},
    {"packNames", &lang::packNames},
    {"premiumPackNames", &lang::premiumPackNames},
    {"settingsText", &lang::settingsText},
    {"settingsSoundsOn", &lang::settingsSoundsOn},
    {"settingsSoundsOff", &lang::settingsSoundsOff},
    {"settingsLanguage", &lang::settingsLanguage},
    {"settingsRateApp", &lang::settingsRateApp},
    {"settingsVkGroup", &lang::settingsVkGroup},
    {"language", &lang::language},
    {"buycoinsText", &lang::buycoinsText},
    {"buycoinsDescriptionText", &lang::buycoinsDescriptionText},
    {"continueText", &lang::continueText},
    {"yesText", &lang::yesText},
    {"noText", &lang::noText},
    {"hintText", &lang::hintText},
    {"hintDescription1Text", &lang::hintDescription1Text},
    {"hintDescription2Text", &lang::hintDescription2Text},
    {"unlockDescription", &lang::unlockDescription},
    {"endPackText", &lang::endPackText},
    {"endPackDescription", &lang::endPackDescription},
    {"endPackBonus", &lang::endPackBonus},
    {"dailyBonusText", &lang::dailyBonusText},
    {"dailyBonusDescription", &lang::dailyBonusDescription},
    {"networkStat1", &lang::networkStat1},
    {"networkStat2", &lang::networkStat2},
    {"networkStat3", &lang::networkStat3},
    {"networkStat4", &lang::networkStat4},
    {"networkStat5", &lang::networkStat5},
    {"networkStat6", &lang::networkStat6},
    {"networkFirst", &lang::networkFirst},
    {"turnUpright", &lang::turnUpright},
    {"adTagline", &lang::adTagline},
    {"adWatchToEnd", &lang::adWatchToEnd},
    {"adPlayNow", &lang::adPlayNow},
    {"adMark", &lang::adMark},
    {"adDone", &lang::adDone},
    {"videoUnavailable", &lang::videoUnavailable},
    {"saveFailed", &lang::saveFailed},
    {"settingsLargeTiles", &lang::settingsLargeTiles},
    {"settingsContrast", &lang::settingsContrast},
    {"settingsMotion", &lang::settingsMotion},
    {"settingsOn", &lang::settingsOn},
    {"settingsOff", &lang::settingsOff},
    {"albumText", &lang::albumText},
    {"albumEmpty", &lang::albumEmpty},
    {"shareText", &lang::shareText},
    {"shareLine", &lang::shareLine},
    {"shareCrowd", &lang::shareCrowd},
    {"shareShared", &lang::shareShared},
    {"shareSaved", &lang::shareSaved},
    {"shareCopied", &lang::shareCopied},
    {"shareFailed", &lang::shareFailed},
    {"syncTitle", &lang::syncTitle},
    {"syncIntro", &lang::syncIntro},
    {"syncEnter", &lang::syncEnter},
    {"syncUnlink", &lang::syncUnlink},
    {"syncForget", &lang::syncForget},
    {"syncConfirm", &lang::syncConfirm},
    {"syncLinked", &lang::syncLinked},
    {"syncUnknown", &lang::syncUnknown},
    {"syncBad", &lang::syncBad},
    {"syncOffline", &lang::syncOffline},
    {"coinsCount", &lang::coinsCount},
    {"percentSign", &lang::percentSign},
    {"quitText", &lang::quitText},
    {"shareCardTitle", &lang::shareCardTitle},
    {"shareCardInk", &lang::shareCardInk},
    {"adPackLine", &lang::adPackLine},
    {"adOpenPack", &lang::adOpenPack},
    {"adAlbumLine", &lang::adAlbumLine},
    {"adOpenAlbum", &lang::adOpenAlbum},
}};

// Read only by CountedFieldNames; Parse treats these members like the rest. Each name repeats one
// in kFields, so a rename there must be made here too.
const std::array<const char*, 6> kCountedFields{{
    "buycoinsDescriptionText",
    "hintDescription1Text",
    "hintDescription2Text",
    "endPackBonus",
    "dailyBonusDescription",
    "coinsCount",
}};

// Device languages the game speaks, by primary subtag.
const std::array<std::pair<const char*, int>, 11> kDeviceLanguages{{
    {"ru", 0},
    {"uk", 0},
    {"be", 0},
    {"en", 1},
    {"es", 2},
    {"pt", 3},
    {"id", 4},
    {"in", 4}, // "in" is the old code for Indonesian, still reported by some devices
    {"fr", 5},
    {"nl", 6},
    {"it", 7},
}};

// Joins problems with commas into one line, as in "yesText missing, noText has 3 texts".
void AddProblem(std::string& problems, const std::string& what) {
    problems += problems.empty() ? what : ", " + what;
}

} // namespace

std::vector<std::string> LangSystem::FieldNames() {
    std::vector<std::string> names;
    for (const auto& field : kFields)
        names.emplace_back(field.first);
    return names;
}

std::vector<std::string> LangSystem::CountedFieldNames() {
    return {kCountedFields.begin(), kCountedFields.end()};
}

// The sign follows the number with no space added, so a language that wants one must carry it in
// its text. An empty sign, also the result when no texts are loaded, becomes "%": 37 gives "37%".
std::string LangSystem::Percent(int p, int g) {
    const std::string& sign = Text(lng.percentSign, g);
    return std::to_string(p) + (sign.empty() ? std::string("%") : sign);
}

// An index outside the list gives the English entry, and a list too short even for that gives the
// empty string, static because a reference is returned. An entry that exists but is empty is
// returned as it is. The reference points into the list, so it must not be kept across a new Parse
// of that record.
const std::string& LangSystem::Text(const std::vector<std::string>& list, int g) {
    static const std::string empty;
    if (g >= 0 && static_cast<size_t>(g) < list.size()) return list[static_cast<size_t>(g)];
    if (static_cast<size_t>(kEnglish) < list.size()) return list[kEnglish];
    return empty;
}

// Returns -1 for a language not in the table, which OnCreate takes as "ask the player". A primary
// part of "uk" gives 0, the same index as "ru"; "de" gives -1.
int LangSystem::LanguageIndexFor(const std::string& tag) {
    const std::string primary = PrimaryLanguage(tag);
    for (const auto& [code, index] : kDeviceLanguages)
        if (primary == code) return index;
    return -1;
}

// Always leaves out usable: whatever the input, each list in kFields ends with exactly
// kLanguageCount entries. The returned line names the problems and is empty when there were none.
std::string LangSystem::Parse(const std::string& json, lang& out) {
    out = lang{};
    std::string problems;
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    // False both for text that failed to parse and for valid JSON of another kind, such as an
    // array.
    const bool parsed = doc.is_object();
    if (!parsed) {
        problems = "does not parse as a JSON object";
        // With an empty object the loop below still runs and sizes the lists; the parsed flag
        // keeps it from adding "missing" for every field.
        doc = nlohmann::json::object();
    }
    for (const auto& [name, field] : kFields) {
        std::vector<std::string>& list = out.*field;
        // Tracks which entries were really given, so that an intended empty text is kept and not
        // mistaken for a gap.
        std::vector<bool> present(kLanguageCount, false);
        auto it = doc.find(name);
        if (it == doc.end() || !it->is_array()) {
            if (parsed) AddProblem(problems, std::string(name) + " missing");
        } else {
            int bad = 0;
            // Entries beyond the known languages are ignored and not reported.
            for (size_t i = 0; i < it->size() && i < static_cast<size_t>(kLanguageCount); ++i) {
                const nlohmann::json& v = (*it)[i];
                if (v.is_string()) {
                    // May grow by more than one after a non-text: for ["a", "b", 5, "d"] the last
                    // entry takes the list from 2 to 4, and slot 2 stays unmarked for the English
                    // fill.
                    list.resize(i + 1);
                    list[i] = v.get<std::string>();
                    present[i] = true;
                } else {
                    ++bad;
                }
            }
            if (it->size() < static_cast<size_t>(kLanguageCount))
                AddProblem(problems, std::string(name) + " has " + std::to_string(it->size()) + " texts");
            if (bad > 0)
                AddProblem(problems, std::string(name) + " has " + std::to_string(bad) + " non-texts");
        }
        // A gap reads as the English text when there is one: better a foreign word than a blank label.
        const std::string english = present[kEnglish] ? list[kEnglish] : std::string();
        // The English text was copied out beforehand because this resize can move the strings. If
        // English itself is a gap, the copy is empty and so are the filled entries.
        list.resize(kLanguageCount);
        for (int i = 0; i < kLanguageCount; ++i)
            if (!present[static_cast<size_t>(i)]) list[static_cast<size_t>(i)] = english;
    }
    return problems;
}

void LangSystem::OnCreate() {
    Engine& engine = GetEngine();
    // Comes before the early return below, since the texts are needed on every start, not just the
    // first.
    const std::string problems = Parse(languageFile, lng);
    if (!problems.empty())
        engine.GetLog().Write("language file: " + problems + "; gaps show the English text");

    Preferences& prefs = engine.Prefs();
    // The stored index is not range-checked here; Text answers an unknown one with English.
    if (prefs.HasKey(PrefKeys::kLanguage)) return;
    // Chosen once, on the first start: a later change of the device language has no effect.
    const int index = LanguageIndexFor(deviceLanguage);
    // Index 0 is a real language, so only negative values mean no match.
    if (index >= 0) {
        prefs.SetInt(PrefKeys::kLanguage, index);
        return;
    }
    // Stored before the menu opens, so English holds if the player picks nothing, and the next
    // start finds the key and does not open the menu from here.
    prefs.SetInt(PrefKeys::kLanguage, kEnglish);
    if (languageMenu) languageMenu->SetActive(true);
}

} // namespace sw
