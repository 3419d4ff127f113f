/*
 * Loads the list of packs once and then answers whether a level exists. Load gives null with
 * `error` set when the file cannot be read, is not a JSON array or yields no usable pack; single
 * malformed entries are skipped.
 */
#include "PackCatalogue.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace sw {

std::unique_ptr<PackCatalogue> PackCatalogue::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the pack list " + path;
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON yields a discarded value, which fails the is_array
    // test below.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_array()) {
        error = "the pack list " + path + " is not a JSON array";
        return nullptr;
    }
    auto catalogue = std::make_unique<PackCatalogue>();
    for (const auto& pack : j) {
        if (!pack.is_object()) continue;
        const auto id = pack.find("id");
        const auto pictures = pack.find("pictures");
        if (id == pack.end() || !id->is_number_integer() || pictures == pack.end() || !pictures->is_array())
            continue;
        // Read as 64 bits and range-checked before narrowing, so an id of 4294967297 is skipped
        // instead of turning into 1.
        const auto value = id->get<std::int64_t>();
        if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) continue;
        // When an id repeats, the later entry replaces the earlier one.
        catalogue->levels[static_cast<std::int32_t>(value)] = static_cast<std::int32_t>(pictures->size());
    }
    if (catalogue->levels.empty()) {
        error = "the pack list " + path + " names no pack";
        return nullptr;
    }
    return catalogue;
}

// With three pictures, levels 1 to 3 pass while 0 and 4 fail; a pack without pictures has no valid
// level.
bool PackCatalogue::Has(std::int32_t pack, std::int32_t level) const {
    const auto it = levels.find(pack);
    return it != levels.end() && level >= 1 && level <= it->second;
}

} // namespace sw
