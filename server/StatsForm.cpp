/*
 * Turns a percent-encoded form body into a typed query or report. Both public parsers pass a field
 * table to ParseFields, which splits the body into pairs, decodes them, looks up each name and
 * stores its number at the field's position in the table. The parsers then read the numbers by
 * position, so the order of a table and the order of its result struct must agree. An empty error
 * string means success, and only then is the value set.
 */
#include "StatsForm.h"

#include "HexDigit.h"

#include <array>
#include <limits>
#include <span>

namespace sw {

namespace {

// Both bounds are inclusive and 64-bit, so a number is compared before it is narrowed.
struct FieldSpec {
    std::string_view name;
    std::int64_t min;
    std::int64_t max;
};

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Form decoding: "+" is a space and %XX a byte. False on a broken escape.
bool Decode(std::string_view raw, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape needs two more bytes. For "%4", i + 2 is 2, which equals the size, so it
            // is refused before raw[i + 2] is read.
            if (i + 2 >= raw.size()) return false;
            const int hi = HexDigit(raw[i + 1]);
            const int lo = HexDigit(raw[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// Decimal digits only: no sign, no spaces, no trailing junk ("3abc").
bool ParseWhole(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value) {
    // Ten digits reach at most 9999999999, so v cannot overflow 64 bits. Leading zeros count
    // towards the ten.
    if (text.empty() || text.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    value = v;
    return true;
}

std::string RangeMessage(const FieldSpec& spec) {
    return "field \"" + std::string(spec.name) + "\" must be a whole number from " +
           std::to_string(spec.min) + " to " + std::to_string(spec.max);
}

// Fills values[i] for fields[i]; returns an error message or "".
std::string ParseFields(std::string_view body, std::span<const FieldSpec> fields,
                        std::span<std::int64_t> values) {
    // Indexed like the field table, so a table may hold at most four fields.
    std::array<bool, 4> seen{};
    std::string name;
    std::string value;
    if (body.empty()) return "missing field \"" + std::string(fields[0].name) + "\"";
    while (true) {
        // The split comes before decoding, so an escaped %26 or %3D stays inside its name or
        // value. A trailing "&" leaves an empty pair, which has no "=" and is refused.
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return "malformed form: expected name=value pairs joined by &";
        if (!Decode(pair.substr(0, eq), name) || !Decode(pair.substr(eq + 1), value))
            return "malformed form: bad percent escape";
        std::size_t index = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == name) index = i;
        if (index == fields.size()) return "unknown field";
        if (seen[index]) return "duplicate field \"" + std::string(fields[index].name) + "\"";
        seen[index] = true;
        if (!ParseWhole(value, fields[index].min, fields[index].max, values[index]))
            return RangeMessage(fields[index]);
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i]) return "missing field \"" + std::string(fields[i].name) + "\"";
    return {};
}

constexpr std::array<FieldSpec, 2> kFetchFields{{{"pack", 1, kInt32Max}, {"level", 1, kInt32Max}}};
constexpr std::array<FieldSpec, 3> kReportFields{
    {{"pack", 1, kInt32Max}, {"level", 1, kInt32Max}, {"percent", 0, 100}}};

} // namespace

StatsForm::Parsed<FetchQuery> StatsForm::ParseFetch(std::string_view body) {
    std::array<std::int64_t, 2> v{};
    Parsed<FetchQuery> result;
    result.error = ParseFields(body, kFetchFields, v);
    // The casts lose nothing, because the table capped both numbers at kInt32Max.
    if (result.error.empty())
        result.value = FetchQuery{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1])};
    return result;
}

StatsForm::Parsed<StatsReport> StatsForm::ParseReport(std::string_view body) {
    std::array<std::int64_t, 3> v{};
    Parsed<StatsReport> result;
    result.error = ParseFields(body, kReportFields, v);
    if (result.error.empty())
        result.value = StatsReport{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                                   static_cast<std::int32_t>(v[2])};
    return result;
}

} // namespace sw
