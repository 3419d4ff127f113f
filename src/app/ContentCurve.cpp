/*
 * Scores the levels of packs marked for the curve and reports where the scores fall: inside a pack
 * from level to level, and between packs from one average to the next. The curve fields are read
 * from packs.json a second time and joined to the Assets packs by id. A pack with unusable curve
 * data is left out of the averages, so the next pack is compared with the last usable one of its
 * kind.
 */
#include "app/ContentCurve.h"

#include "level/WordRule.h"
#include "platform/FileSystem.h"
#include "platform/Split.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace sw {

int LevelDifficulty(const std::vector<std::string>& words, int familiarity) {
    int letters = 0;
    std::vector<std::string> split;
    for (const auto& w : words)
        if (WordRule::Check(w, split) == WordFault::None) letters += static_cast<int>(split.size());
    // Words of 4 and 5 letters with familiarity 45 give 9 + 15 = 24. Familiarity 70 gives 9 + 0,
    // as the floor keeps a common word from lowering the score.
    return letters + std::max(0, kFamiliarWord - familiarity);
}

namespace {
struct Curve {
    bool on = false;
    std::vector<int> familiarity;
    bool familiarityOk = false;
    std::vector<int> pinned; // 1-based slots
    bool pinnedOk = true;    // absent is none pinned
};

// Both lo and hi are allowed values. The first bad entry ends the reading: [50, 90, 40] within
// 0..80 returns only 50 with ok false, so callers must test ok before using the list.
std::vector<int> ReadInts(const nlohmann::json& p, const char* field, int lo, int hi, bool& ok) {
    std::vector<int> out;
    auto f = p.find(field);
    ok = f != p.end() && f->is_array();
    if (!ok) return out;
    for (const auto& v : *f) {
        if (!v.is_number_integer() || v.get<int>() < lo || v.get<int>() > hi) {
            ok = false;
            break;
        }
        out.push_back(v.get<int>());
    }
    return out;
}

// The curve fields of packs.json by pack id; the catalogue itself is read (and judged) by Assets.
std::map<int, Curve> ReadCurves(const Assets& assets) {
    std::map<int, Curve> curves;
    auto text = ReadWholeFile(assets.Path("packs.json"));
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_array()) return curves;
    for (const auto& p : j) {
        if (!p.is_object() || !p.contains("id") || !p["id"].is_number_integer()) continue;
        Curve c;
        auto on = p.find("curve");
        c.on = on != p.end() && on->is_boolean() && on->get<bool>();
        // An absent familiarity leaves its flag false, which is a fault for a curve pack; pinned
        // is read only when present, so leaving it out keeps pinnedOk true.
        c.familiarity = ReadInts(p, "familiarity", 0, 80, c.familiarityOk);
        // Slot numbers are judged against the pack's level count by the check.
        if (p.contains("pinned"))
            c.pinned = ReadInts(p, "pinned", 1, std::numeric_limits<int>::max(), c.pinnedOk);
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
    // Sorting by id makes "before" mean the lower id, whatever the order in the catalogue.
    std::sort(packs.begin(), packs.end(), [](const PackInfo& a, const PackInfo& b) { return a.id < b.id; });
    for (const PackInfo& p : packs) {
        const Curve& c = curves[p.id];
        if (!c.on) continue;
        std::string where = "pack " + std::to_string(p.id);
        // The equal sizes also keep c.familiarity[k] in range in the loop over the levels.
        if (!c.familiarityOk || c.familiarity.size() != p.picturePaths.size()) {
            faults.push_back(where + ": follows the curve but has no familiarity (0..80) for each level");
            continue;
        }
        const size_t levels = p.picturePaths.size();
        if (!c.pinnedOk || std::any_of(c.pinned.begin(), c.pinned.end(),
                                       [&](int slot) { return static_cast<size_t>(slot) > levels; })) {
            faults.push_back(where + ": pinned slots must be level numbers 1.." + std::to_string(levels));
            continue;
        }
        auto words = p.wordsPath.empty() ? std::nullopt : ReadWholeFile(assets.Path(p.wordsPath));
        if (!words) continue; // reported by the word rules
        auto lines = Split(*words, '\n');
        Mean mean{p.id, 0, 0};
        // A pinned slot holds a level that replaced a shipped one in place: it may sit anywhere on
        // the curve, so the rise is judged over the other levels only. Every level counts in the mean.
        int before = -1;
        size_t beforeSlot = 0;
        for (size_t k = 0; k < std::min(lines.size(), levels); ++k) {
            int d = LevelDifficulty(Split(lines[k], '/'), c.familiarity[k]);
            mean.sum += d;
            ++mean.count;
            if (std::find(c.pinned.begin(), c.pinned.end(), static_cast<int>(k + 1)) != c.pinned.end())
                continue;
            if (d < before)
                faults.push_back(where + " level " + std::to_string(k + 1) + ": difficulty " +
                                 std::to_string(d) + ", easier than level " + std::to_string(beforeSlot) +
                                 " before it (" + std::to_string(before) + ")");
            before = d;
            beforeSlot = k + 1;
        }
        if (mean.count > 0) (p.premium ? premium : ordinary).push_back(mean);
    }
    for (const auto* kind : {&ordinary, &premium})
        for (size_t i = 1; i < kind->size(); ++i) {
            const Mean& a = (*kind)[i - 1];
            const Mean& b = (*kind)[i];
            // With sums of 100 over 4 levels and 72 over 3, 72 * 4 = 288 is less than 100 * 3 =
            // 300, so the second pack is reported. Both counts are above zero, which the
            // cross-multiplication needs; equal means pass.
            if (b.sum * a.count < a.sum * b.count) // b's mean below a's, in whole numbers
                faults.push_back("pack " + std::to_string(b.id) + ": easier on average than pack " +
                                 std::to_string(a.id) + " before it");
        }
}

} // namespace sw
