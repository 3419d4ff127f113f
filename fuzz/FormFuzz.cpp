// The server's form parser: only exactly the named fields, each once, each a
// decimal number in range, are accepted; anything else is refused with a fixed
// message that never echoes the client's bytes.

#include "FuzzCheck.h"
#include "StatsForm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace sw;

namespace {

// An independent reading of the rules, for the plain case without escapes:
// the decoded values when the body is valid, else nothing.
std::optional<std::map<std::string, long long>> Reference(std::string_view body,
                                                          const std::map<std::string, long long>& maxima,
                                                          const std::map<std::string, long long>& minima) {
    std::map<std::string, long long> out;
    size_t start = 0;
    while (true) {
        size_t amp = body.find('&', start);
        std::string_view pair =
            body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string name(pair.substr(0, eq));
        std::string_view value = pair.substr(eq + 1);
        if (!maxima.count(name) || out.count(name) || value.empty() || value.size() > 10) return std::nullopt;
        long long v = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        if (v < minima.at(name) || v > maxima.at(name)) return std::nullopt;
        out[name] = v;
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    if (out.size() != maxima.size()) return std::nullopt;
    return out;
}

bool Plain(std::string_view body) {
    return body.find_first_of("%+") == std::string_view::npos;
}

void CheckError(const std::string& error) {
    FUZZ_CHECK(!error.empty() && error.size() < 100);
    // Fixed texts only: the message names fields, never what the client sent.
    for (char c : error)
        FUZZ_CHECK(c >= 0x20 && c < 0x7f);
    // A handful of fixed texts, whatever the input: nothing of the client's can be in them.
    static std::set<std::string> seen;
    seen.insert(error);
    FUZZ_CHECK(seen.size() <= 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    constexpr long long kMax = 2147483647;

    const auto fetch = StatsForm::ParseFetch(body);
    const auto fetchRef = Reference(body, {{"pack", kMax}, {"level", kMax}}, {{"pack", 1}, {"level", 1}});
    if (fetch.value) {
        FUZZ_CHECK(fetch.value->pack >= 1 && fetch.value->level >= 1);
        if (Plain(body)) {
            FUZZ_CHECK(fetchRef);
            FUZZ_CHECK(fetchRef->at("pack") == fetch.value->pack &&
                       fetchRef->at("level") == fetch.value->level);
        }
    } else {
        CheckError(fetch.error);
        if (Plain(body)) FUZZ_CHECK(!fetchRef);
    }

    const auto report = StatsForm::ParseReport(body);
    const auto reportRef = Reference(body, {{"pack", kMax}, {"level", kMax}, {"percent", 100}},
                                     {{"pack", 1}, {"level", 1}, {"percent", 0}});
    if (report.value) {
        FUZZ_CHECK(report.value->pack >= 1 && report.value->level >= 1);
        FUZZ_CHECK(report.value->percent >= 0 && report.value->percent <= 100);
        if (Plain(body)) {
            FUZZ_CHECK(reportRef);
            FUZZ_CHECK(reportRef->at("pack") == report.value->pack &&
                       reportRef->at("level") == report.value->level &&
                       reportRef->at("percent") == report.value->percent);
        }
    } else {
        CheckError(report.error);
        if (Plain(body)) FUZZ_CHECK(!reportRef);
    }
    return 0;
}
