/*
 * Turns a reply body into a NetParam, checking each member's type and range before narrowing it.
 * Values are gathered in a local record and copied to the caller's only after every check has
 * passed, so a refused reply leaves out unchanged.
 */
#include "services/NetParam.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace sw {

bool NetParam::FromJson(const std::string& text, NetParam& out, std::string& error) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        error = "statistics reply is not JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "statistics reply is not a JSON object";
        return false;
    }
    NetParam read;
    // A null member counts as missing and keeps the default of 0.
    if (auto it = j.find("percent"); it != j.end() && !it->is_null()) {
        if (!it->is_number()) {
            error = "statistics reply: \"percent\" is not a number";
            return false;
        }
        double p = it->get<double>();
        // Checked as a double, before the cast: 1e39 is finite but beyond float's range, so it is
        // refused.
        if (!std::isfinite(p) || std::fabs(p) > std::numeric_limits<float>::max()) {
            error = "statistics reply: \"percent\" is out of range";
            return false;
        }
        read.percent = static_cast<float>(p);
    }
    if (auto it = j.find("people"); it != j.end() && !it->is_null()) {
        // Holds for signed and unsigned integers but not for floating-point values, so 12 is
        // accepted and 12.0 is refused.
        if (!it->is_number_integer()) {
            error = "statistics reply: \"people\" is not an integer";
            return false;
        }
        // Unsigned values past INT64_MAX land here as well; anything outside 32 bits is refused.
        if (it->is_number_unsigned()
                ? it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                : (it->get<std::int64_t>() > std::numeric_limits<int>::max() ||
                   it->get<std::int64_t>() < std::numeric_limits<int>::min())) {
            error = "statistics reply: \"people\" is out of range";
            return false;
        }
        read.people = static_cast<int>(it->get<std::int64_t>());
    }
    out = read;
    return true;
}

} // namespace sw
