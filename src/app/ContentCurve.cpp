/*
 * Measures how hard each level of a pack is and reports where the order of difficulty goes
 * backwards. CheckCurve joins two sources by pack id: the pack list from Assets and the curve
 * fields ReadCurves takes from packs.json. It walks the packs in id order, compares neighbouring
 * levels inside a pack, and then compares the pack averages within each kind. Faults are appended
 * to the caller's list.
 */
#include "app/ContentCurve.h"

#include "level/WordRule.h"
#include "platform/FileSystem.h"
#include "platform/Split.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace sw {

// Eight words with 40 letters in total and a familiarity of 45 give 40 + (60 - 45) = 55. From
// familiarity 60 upwards the rarity part is 0, so the letters alone count.
int LevelDifficulty(const std::vector<std::string>& words, int familiarity) {
    int letters = 0;
    std::vector<std::string> split;
    for (const auto& w : words)
        if (WordRule::Check(w, split) == WordFault::None) letters += static_cast<int>(split.size());
    return letters + std::max(0, kFamiliarWord - familiarity);
}

namespace {
struct Curve {
    bool on = false;
    std::vector<int> familiarity;
    bool familiarityOk = false;
};

// The curve fields of packs.json by pack id; the catalogue itself is read (and judged) by Assets.
std::map<int, Curve> ReadCurves(const Assets& assets) {
    std::map<int, Curve> curves;
    auto text = ReadWholeFile(assets.Path("packs.json"));
    // Parsing with exceptions off turns broken JSON into a value that is not an array, so a
    // missing file and a malformed one both end in an empty map.
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_array()) return curves;
    for (const auto& p : j) {
        if (!p.is_object() || !p.contains("id") || !p["id"].is_number_integer()) continue;
        Curve c;
        auto on = p.find("curve");
        c.on = on != p.end() && on->is_boolean() && on->get<bool>();
        auto f = p.find("familiarity");
        c.familiarityOk = f != p.end() && f->is_array();
        if (c.familiarityOk)
            for (const auto& v : *f) {
                if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 80) {
                    // The values read so far stay in the vector, so callers must test
                    // familiarityOk before they use it.
                    c.familiarityOk = false;
                    break;
                }
                c.familiarity.push_back(v.get<int>());
            }
        // If an id occurs twice, the later entry replaces the earlier one.
        curves[p["id"].get<int>()] = c;
    }
    return curves;
}
} // namespace

void CheckCurve(const Assets& assets, std::vector<std::string>& faults) {
    auto curves = ReadCurves(assets);
    struct Mean {
        int id;
        long sum, count;
    };
    std::vector<Mean> ordinary, premium;
    std::vector<PackInfo> packs = assets.Packs();
    std::sort(packs.begin(), packs.end(), [](const PackInfo& a, const PackInfo& b) { return a.id < b.id; });
    for (const PackInfo& p : packs) {
        // A pack without an entry gets a default Curve here, which is off, and is skipped.
        const Curve& c = curves[p.id];
        if (!c.on) continue;
        std::string where = "pack " + std::to_string(p.id);
        // The equal sizes keep c.familiarity[k] in range in the level loop below.
        if (!c.familiarityOk || c.familiarity.size() != p.picturePaths.size()) {
            faults.push_back(where + ": follows the curve but has no familiarity (0..80) for each level");
            continue;
        }
        auto words = p.wordsPath.empty() ? std::nullopt : ReadWholeFile(assets.Path(p.wordsPath));
        if (!words) continue; // reported by the word rules
        auto lines = Split(*words, '\n');
        Mean mean{p.id, 0, 0};
        // Difficulty is never negative, so -1 lets the first level pass.
        int before = -1;
        for (size_t k = 0; k < std::min(lines.size(), p.picturePaths.size()); ++k) {
            int d = LevelDifficulty(Split(lines[k], '/'), c.familiarity[k]);
            if (d < before)
                faults.push_back(where + " level " + std::to_string(k + 1) + ": difficulty " +
                                 std::to_string(d) + ", easier than the level before it (" +
                                 std::to_string(before) + ")");
            // Moves on even after a fault: 50, 40, 45 reports the second level but not the third.
            before = d;
            mean.sum += d;
            ++mean.count;
        }
        // Packs without a measured level stay out, which keeps both counts above zero in the
        // comparison below.
        if (mean.count > 0) (p.premium ? premium : ordinary).push_back(mean);
    }
    for (const auto* kind : {&ordinary, &premium})
        for (size_t i = 1; i < kind->size(); ++i) {
            const Mean& a = (*kind)[i - 1];
            const Mean& b = (*kind)[i];
            // Cross-multiplying avoids rounding: 980 over 20 levels against 500 over 10 gives 9800
            // < 10000, so 49 is below 50.
            if (b.sum * a.count < a.sum * b.count) // b's mean below a's, in whole numbers
                faults.push_back("pack " + std::to_string(b.id) + ": easier on average than pack " +
                                 std::to_string(a.id) + " before it");
        }
}

} // namespace sw
