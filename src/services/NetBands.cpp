/*
 * Turns a bands reply into ten counts, giving a one-line reason at the first thing wrong, and maps
 * a percentage to its band.
 */
#include "services/NetBands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace sw {

bool NetBands::FromJson(const std::string& text, NetBands& out, std::string& error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        error = "bands reply is not a JSON object";
        return false;
    }
    const auto it = j.find("bands");
    if (it == j.end() || !it->is_array() || it->size() != kBands) {
        error = "bands reply: \"bands\" is not an array of ten counts";
        return false;
    }
    NetBands read;
    for (int i = 0; i < kBands; ++i) {
        const nlohmann::json& n = (*it)[static_cast<std::size_t>(i)];
        // The parser stores a plain non-negative number as unsigned, compared unsigned so that a
        // huge one cannot wrap into range. Negatives and fractions such as 2.0 fail the other
        // branch.
        const bool inRange = n.is_number_unsigned()
                                 ? n.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                 : n.is_number_integer() && n.get<std::int64_t>() >= 0 &&
                                       n.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!inRange) {
            error = "bands reply: a count is not a whole number in range";
            return false;
        }
        read.counts[static_cast<std::size_t>(i)] = static_cast<int>(n.get<std::int64_t>());
    }
    // Copied only once all ten have passed, so a refused reply leaves out untouched.
    out = read;
    return true;
}

// 37 gives 3; 100 gives 10, clamped to 9; negatives give 0.
int NetBands::BandOf(int percent) {
    return std::clamp(percent / 10, 0, kBands - 1);
}

} // namespace sw
