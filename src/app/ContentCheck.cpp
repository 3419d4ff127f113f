/*
 * Reads the alphabet, the language file and the packs' word lists, and collects each problem as a
 * line of text instead of stopping at the first. The order matters: the alphabet sets are filled
 * before words are judged by them, and the answers gathered from the packs are complete before the
 * pack names are compared with them. The picture and curve checks then add to the same list.
 */
#include "app/ContentCheck.h"

#include "app/ContentCurve.h"
#include "app/ContentPictures.h"
#include "app/KeyboardPlay.h"
#include "level/WordRule.h"
#include "platform/FileSystem.h"
#include "platform/Split.h"
#include "state/LangSystem.h"
#include "state/PluralRule.h"
#include "state/SaveRecord.h"

#include <nlohmann/json.hpp>

#include <set>

namespace sw {

namespace {
constexpr int kLanguages = LangSystem::kLanguageCount;

// Why the game would refuse the word, as the check words it; "" when the word plays.
std::string WordFaultText(WordFault fault, const std::string& word) {
    switch (fault) {
    case WordFault::None:
        return {};
    case WordFault::NotUtf8:
    case WordFault::Empty:
        return "empty or not UTF-8";
    case WordFault::BeyondBmp:
        return word + " has a letter beyond the Basic Multilingual Plane";
    case WordFault::ControlChar:
        return "holds a control character";
    case WordFault::TooLong:
        return word + " is longer than " + std::to_string(WordRule::kMaxWordLetters);
    }
    return {};
}

// The word in the upper case the word lists use.
std::string UpperWord(const std::string& word) {
    std::vector<std::string> letters;
    // Check serves here only to cut the word into letters, so its verdict is dropped; a pack name
    // need not pass the level's rule to be compared with the answers.
    WordRule::Check(word, letters);
    std::string out;
    for (const std::string& l : letters)
        out += KeyboardPlay::UpperLetter(l);
    return out;
}

// Every counted text holds a form for each plural category its language's rule gives.
void CheckCountedTexts(const nlohmann::json& lang, std::vector<std::string>& faults) {
    for (const std::string& f : LangSystem::CountedFieldNames()) {
        auto it = lang.find(f);
        if (it == lang.end() || !it->is_array()) continue; // reported as a missing field
        // The array may be shorter than the language count, so both bounds are tested; entries
        // past the last language are ignored.
        for (int g = 0; g < kLanguages && g < static_cast<int>(it->size()); ++g) {
            const nlohmann::json& v = (*it)[static_cast<size_t>(g)];
            if (!v.is_string()) continue;
            for (const std::string& c : MissingPluralForms(v.get<std::string>(), g))
                faults.push_back("lang.json: " + f + " language " + std::to_string(g) + " has no '" + c +
                                 "' form");
        }
    }
}

// The word on the pack tiles must not be the answer of a level: the tile would give it away.
void CheckPackWords(const nlohmann::json& lang, const std::vector<std::set<std::string>>& answers,
                    std::vector<std::string>& faults) {
    // This runs even when lang.json was missing or malformed, unlike CheckCountedTexts, so it
    // makes its own test.
    if (!lang.is_object()) return;
    for (const char* f : {"packNames", "premiumPackNames"}) {
        auto it = lang.find(f);
        if (it == lang.end() || !it->is_array()) continue;
        for (int g = 0; g < kLanguages && g < static_cast<int>(it->size()); ++g) {
            const nlohmann::json& v = (*it)[static_cast<size_t>(g)];
            if (!v.is_string()) continue;
            const std::string word = UpperWord(v.get<std::string>());
            // The name is compared whole and in upper case: "Cat" becomes CAT and clashes with the
            // answer CAT of the same language, but not with CATS.
            if (answers[static_cast<size_t>(g)].count(word))
                faults.push_back("lang.json: " + std::string(f) + " language " + std::to_string(g) + " (" +
                                 v.get<std::string>() + ") is the answer of a level");
        }
    }
}

} // namespace

std::vector<std::string> CheckContent(const Assets& assets) {
    std::vector<std::string> faults;
    auto alphabetText = ReadWholeFile(assets.Path("alphabet.txt"));
    // The index is the language number, here and in seen below. A language whose line is missing
    // keeps an empty set, so its words are also reported for their first letter.
    std::vector<std::set<std::string>> alphabet(kLanguages);
    if (!alphabetText) {
        faults.push_back("alphabet.txt: missing");
    } else {
        auto lines = Split(*alphabetText, '\n');
        for (int g = 0; g < kLanguages; ++g) {
            if (g >= static_cast<int>(lines.size()) || lines[static_cast<size_t>(g)].empty()) {
                faults.push_back("alphabet.txt: no line for language " + std::to_string(g));
                continue;
            }
            // Only the part before the first '/' counts: "A B C/D" gives the entries A, B and C.
            std::string line = Split(lines[static_cast<size_t>(g)], '/')[0];
            for (const auto& entry : Split(line, ' '))
                alphabet[static_cast<size_t>(g)].insert(entry);
        }
    }
    auto langText = ReadWholeFile(assets.Path("lang.json"));
    // A missing file gives a null value and malformed text a discarded one; neither is an object,
    // so the test below catches both.
    nlohmann::json lang = langText ? nlohmann::json::parse(*langText, nullptr, false) : nlohmann::json();
    if (!lang.is_object()) {
        faults.push_back("lang.json: missing or not a JSON object");
    } else {
        for (const std::string& f : LangSystem::FieldNames()) {
            auto it = lang.find(f);
            if (it == lang.end() || !it->is_array() || it->size() < kLanguages)
                faults.push_back("lang.json: " + f + " needs " + std::to_string(kLanguages) + " texts");
        }
        CheckCountedTexts(lang, faults);
    }
    if (assets.Packs().empty()) faults.push_back("packs.json: no packs");
    std::set<int> ids;
    // Answers are gathered per language over all packs, so a repeat in another pack is found,
    // while the same spelling in two languages is allowed.
    std::vector<std::set<std::string>> seen(kLanguages);
    for (const PackInfo& p : assets.Packs()) {
        std::string where = "pack " + std::to_string(p.id);
        if (!saveFile::IsPackId(p.id)) faults.push_back(where + ": id out of range");
        if (!ids.insert(p.id).second) faults.push_back(where + ": id used twice");
        if (p.picturePaths.empty()) faults.push_back(where + ": no pictures");
        for (const auto& pic : p.picturePaths)
            if (!FileExists(assets.Path(pic))) faults.push_back(where + ": missing picture " + pic);
        if (!p.imagePath.empty() && !FileExists(assets.Path(p.imagePath)))
            faults.push_back(where + ": missing tile picture " + p.imagePath);
        auto words = p.wordsPath.empty() ? std::nullopt : ReadWholeFile(assets.Path(p.wordsPath));
        if (!words) {
            faults.push_back(where + ": missing word list");
            continue;
        }
        auto lines = Split(*words, '\n');
        // Line k goes with picture k, so too few lines leave pictures without words. Extra lines
        // are no fault and are not read below: with 12 lines and 10 pictures, levels 1 to 10 are
        // checked.
        if (lines.size() < p.picturePaths.size())
            faults.push_back(where + ": " + std::to_string(lines.size()) + " lines for " +
                             std::to_string(p.picturePaths.size()) + " pictures");
        for (size_t k = 0; k < std::min(lines.size(), p.picturePaths.size()); ++k) {
            std::string at = where + " level " + std::to_string(k + 1);
            auto parts = Split(lines[k], '/');
            // With another number of parts the words could not be matched to languages, and the
            // loop below could index past the end, so the line is given up after one fault.
            if (parts.size() != kLanguages) {
                faults.push_back(at + ": " + std::to_string(parts.size()) + " parts, not " +
                                 std::to_string(kLanguages));
                continue;
            }
            for (int g = 0; g < kLanguages; ++g) {
                const std::string& w = parts[static_cast<size_t>(g)];
                // The level's own rule: a word it refuses is a fault here, whatever the alphabet holds.
                std::vector<std::string> letters;
                if (const WordFault fault = WordRule::Check(w, letters); fault != WordFault::None) {
                    faults.push_back(at + " language " + std::to_string(g) + ": " + WordFaultText(fault, w));
                    // A word too long is still cut into letters: its alphabet and its twin are checked.
                    if (fault != WordFault::TooLong) continue;
                }
                // The break leaves one alphabet fault per word, for its first foreign letter, and
                // the test for a repeated word still runs.
                for (const auto& l : letters)
                    if (!alphabet[static_cast<size_t>(g)].count(l)) {
                        faults.push_back(at + " language " + std::to_string(g) + ": " + w + " has '" + l +
                                         "', not in the alphabet");
                        break;
                    }
                // The second member of insert's result is false when the word was already there,
                // so the first use passes and each later one is a fault.
                if (!seen[static_cast<size_t>(g)].insert(w).second)
                    faults.push_back(at + " language " + std::to_string(g) + ": " + w + " is used twice");
            }
        }
    }
    CheckPackWords(lang, seen, faults);
    CheckPictures(assets, faults);
    CheckCurve(assets, faults);
    return faults;
}

} // namespace sw
