#include "app/ContentCheck.h"

#include "app/ContentPictures.h"

#include "platform/FileSystem.h"

#include <nlohmann/json.hpp>

#include <set>

namespace sw {

namespace {
constexpr int kLanguages = 8;
constexpr int kMaxWord = 16; // the pool and the answer row both hold 16
const char* kLangFields[] = {"menuText",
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
                             "networkStat6"};

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t i = s.find(sep, start);
        out.push_back(s.substr(start, i == std::string::npos ? std::string::npos : i - start));
        if (i == std::string::npos) return out;
        start = i + 1;
    }
}
} // namespace

bool SplitLetters(const std::string& s, std::vector<std::string>& letters, int& units) {
    letters.clear();
    units = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        letters.push_back(s.substr(i, len));
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return true;
}

std::vector<std::string> CheckContent(const Assets& assets) {
    std::vector<std::string> faults;
    auto alphabetText = ReadWholeFile(assets.Path("alphabet.txt"));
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
            std::string line = Split(lines[static_cast<size_t>(g)], '/')[0];
            for (const auto& entry : Split(line, ' '))
                alphabet[static_cast<size_t>(g)].insert(entry);
        }
    }
    auto langText = ReadWholeFile(assets.Path("lang.json"));
    nlohmann::json lang = langText ? nlohmann::json::parse(*langText, nullptr, false) : nlohmann::json();
    if (!lang.is_object()) {
        faults.push_back("lang.json: missing or not a JSON object");
    } else {
        for (const char* f : kLangFields) {
            auto it = lang.find(f);
            if (it == lang.end() || !it->is_array() || it->size() < kLanguages)
                faults.push_back(std::string("lang.json: ") + f + " needs eight texts");
        }
    }
    if (assets.Packs().empty()) faults.push_back("packs.json: no packs");
    std::set<int> ids;
    std::vector<std::set<std::string>> seen(kLanguages);
    for (const PackInfo& p : assets.Packs()) {
        std::string where = "pack " + std::to_string(p.id);
        if (!((p.id >= 1 && p.id <= 20) || (p.id >= 101 && p.id <= 110)))
            faults.push_back(where + ": id out of range");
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
        if (lines.size() < p.picturePaths.size())
            faults.push_back(where + ": " + std::to_string(lines.size()) + " lines for " +
                             std::to_string(p.picturePaths.size()) + " pictures");
        for (size_t k = 0; k < std::min(lines.size(), p.picturePaths.size()); ++k) {
            std::string at = where + " level " + std::to_string(k + 1);
            auto parts = Split(lines[k], '/');
            if (parts.size() != kLanguages) {
                faults.push_back(at + ": " + std::to_string(parts.size()) + " parts, not 8");
                continue;
            }
            for (int g = 0; g < kLanguages; ++g) {
                const std::string& w = parts[static_cast<size_t>(g)];
                std::vector<std::string> letters;
                int units = 0;
                if (!SplitLetters(w, letters, units) || units == 0) {
                    faults.push_back(at + " language " + std::to_string(g) + ": empty or not UTF-8");
                    continue;
                }
                if (units > kMaxWord)
                    faults.push_back(at + " language " + std::to_string(g) + ": " + w + " is longer than 16");
                for (const auto& l : letters)
                    if (!alphabet[static_cast<size_t>(g)].count(l)) {
                        faults.push_back(at + " language " + std::to_string(g) + ": " + w + " has '" + l +
                                         "', not in the alphabet");
                        break;
                    }
                if (!seen[static_cast<size_t>(g)].insert(w).second)
                    faults.push_back(at + " language " + std::to_string(g) + ": " + w + " is used twice");
            }
        }
    }
    CheckPictures(assets, faults);
    return faults;
}

} // namespace sw
