/*
 * Builds a map from pack id and level to a difficulty figure once, then answers lookups from it.
 * Load parses the pack index and walks each pack's word list and familiarity array in step, with
 * Letters measuring each slash-separated word. Only an unreadable or non-array index fails the
 * load; a pack or level with unusable data is skipped, and Of returns -1 for it.
 */
#include "ContentDifficulty.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace sw {

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

} // namespace

int ContentDifficulty::Letters(const std::string& word) {
    // The game's word rule: 1..16 code points of well-formed UTF-8, each in the
    // Basic Multilingual Plane and none a control character.
    int letters = 0;
    for (std::size_t i = 0; i < word.size();) {
        const auto b = static_cast<unsigned char>(word[i]);
        std::uint32_t cp = 0;
        std::size_t n = 0;
        if (b < 0x80)
            cp = b, n = 1;
        else if ((b & 0xE0) == 0xC0)
            cp = b & 0x1F, n = 2;
        else if ((b & 0xF0) == 0xE0)
            cp = b & 0x0F, n = 3;
        else
            return 0; // four-byte forms lie beyond the BMP; anything else is malformed
        if (i + n > word.size()) return 0;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(word[i + k]);
            if ((c & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms and surrogates: bytes C0 AF decode to 0x2F, which fits in one
        // byte, so the two-byte form is malformed.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        if (cp < 0x20 || cp == 0x7F) return 0;
        ++letters;
        i += n;
    }
    return letters >= 1 && letters <= 16 ? letters : 0;
}

std::unique_ptr<ContentDifficulty> ContentDifficulty::Load(const std::string& packsPath, std::string& error) {
    std::string text;
    if (!ReadFile(packsPath, text)) {
        error = "cannot read " + packsPath;
        return nullptr;
    }
    // With exceptions off, malformed JSON yields a discarded value, which the array check below
    // turns into an error.
    const nlohmann::json packs = nlohmann::json::parse(text, nullptr, false);
    if (!packs.is_array()) {
        error = packsPath + " is not a JSON array";
        return nullptr;
    }
    const std::size_t slash = packsPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : packsPath.substr(0, slash + 1);
    auto out = std::unique_ptr<ContentDifficulty>(new ContentDifficulty());
    for (const auto& pack : packs) {
        if (!pack.is_object() || !pack.contains("id") || !pack["id"].is_number_integer()) continue;
        const auto words = pack.find("words");
        const auto known = pack.find("familiarity");
        if (words == pack.end() || !words->is_string() || known == pack.end() || !known->is_array()) continue;
        const std::string path = words->get<std::string>();
        std::string list;
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos ||
            !ReadFile(folder + path, list))
            continue; // only files inside the content folder
        std::istringstream lines(list);
        std::string line;
        // Stops at the shorter of list and array. A skipped entry still advances the level, so
        // later lines keep their numbers.
        for (std::size_t level = 0; std::getline(lines, line) && level < known->size(); ++level) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const nlohmann::json& f = (*known)[level];
            if (!f.is_number_integer()) continue;
            int letters = 0;
            std::size_t from = 0;
            // For "ab/c", the ends are 2 and 4 and the letters 2 + 1; the start then becomes 5,
            // past the size, which ends the loop.
            while (from <= line.size()) {
                const std::size_t to = std::min(line.find('/', from), line.size());
                letters += Letters(line.substr(from, to - from));
                from = to + 1;
            }
            // Twenty letters with familiarity 45 give 20 + 15 = 35; familiarity 70 adds nothing. A
            // repeated pack id overwrites the earlier figure.
            out->figures[{pack["id"].get<std::int32_t>(), static_cast<std::int32_t>(level + 1)}] =
                letters + std::max(0, kFamiliarWord - f.get<int>());
        }
    }
    return out;
}

int ContentDifficulty::Of(std::int32_t pack, std::int32_t level) const {
    const auto it = figures.find({pack, level});
    return it == figures.end() ? -1 : it->second;
}

} // namespace sw
