// The automation snapshot: what the screens show and what the stores hold, as one JSON object.
#include "app/GameScene.h"

namespace sw {

using nlohmann::json;

namespace {
const char* kPanelNames[] = {"menuPanel",      "levelPanel",    "nextPanel",  "winPanel",
                             "networkPanel",   "buyCoinsPanel", "unlockMenu", "daylyCoinsPanel",
                             "languageMenu",   "settingsPanel", "fadePanel",  "adBanner",
                             "adInterstitial", "adVideo"};

json PrefsJson(const Preferences& prefs) {
    json out = json::object();
    for (const auto& [key, v] : prefs.All()) {
        if (auto* i = std::get_if<std::int32_t>(&v))
            out[key] = *i;
        else if (auto* f = std::get_if<float>(&v))
            out[key] = static_cast<double>(*f);
        else
            out[key] = std::get<std::string>(v);
    }
    return out;
}

} // namespace

// Names that the engine cannot find are skipped, as are panels hidden by themselves or by a
// parent. The result keeps the order of kPanelNames.
std::vector<std::string> GameScene::VisiblePanels() const {
    std::vector<std::string> out;
    for (const char* name : kPanelNames) {
        Element* e = engine_.Find(name);
        if (e && e->ActiveInHierarchy()) out.emplace_back(name);
    }
    return out;
}

// Every key is present on each call except "level", which SnapshotComponents adds under the same
// levelPanel test that sets "screen" here. The log is taken last, so a line written while the
// other parts are built still lands in this snapshot.
json GameScene::Snapshot() {
    json s;
    const Clock& clock = engine_.GetClock();
    s["time"] = clock.unscaledTime;
    s["frame"] = clock.frame;
    s["screen"] = levelPanel->ActiveInHierarchy() ? "level" : "menu";
    s["prefs"] = PrefsJson(engine_.Prefs());
    s["visible"] = VisiblePanels();
    s["mixerDb"] = engine_.Sound().GetMixerFloat("sounds");
    SnapshotComponents(s);
    s["log"] = engine_.GetLog().TakeNew();
    return s;
}

} // namespace sw
