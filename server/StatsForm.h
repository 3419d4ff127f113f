#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

// A fetch: which level's crowd figures to answer.
struct FetchQuery {
    std::int32_t pack = 0;
    std::int32_t level = 0; // counted from 1
};

// A report: one player's figure for one level.
struct StatsReport {
    std::int32_t pack = 0;
    std::int32_t level = 0;   // counted from 1
    std::int32_t percent = 0; // ink left, 0..100
};

// Reads the two statistics forms (application/x-www-form-urlencoded).
// Exactly the named fields, each once, each a decimal whole number in range:
// pack and level 1..2147483647, percent 0..100. Anything else is refused with
// a fixed message that never echoes the client's bytes.
class StatsForm {
  public:
    template <typename T> struct Parsed {
        std::optional<T> value;
        std::string error; // set when value is empty
    };

    static Parsed<FetchQuery> ParseFetch(std::string_view body);
    static Parsed<StatsReport> ParseReport(std::string_view body);
};

} // namespace sw
