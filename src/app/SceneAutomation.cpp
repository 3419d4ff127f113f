// The automation snapshot: what the screens show and what the stores hold, as one JSON object; and
// the taps the keyboard and the automation give by element name.
#include "app/SceneAutomation.h"

#include "app/PanelTable.h"

#include "level/AnswerParam.h"
#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "menu/PackParam.h"
#include "platform/AnalyticsKit.h"
#include "scratch/ClearImage.h"
#include "state/PrefKeys.h"

#include <algorithm>

namespace sw {

using nlohmann::json;

namespace {
// Each value keeps its stored type: whole numbers stay integers, floats widen to double, and what
// is left must be a string, since std::get throws on another type. Starting from an object makes
// an empty store read as {} and not null.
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

// Names come out in table order. A panel switched on under a hidden parent is left out, as the
// whole chain above it must be active.
std::vector<std::string> SceneAutomation::VisiblePanels() const {
    std::vector<std::string> out;
    for (const PanelRow& row : Panels()) {
        Element* e = PanelElement(row, e_, engine_);
        if (e && e->ActiveInHierarchy()) out.emplace_back(row.name);
    }
    return out;
}

// The log is taken last, so lines written while the other parts are gathered can still be in this
// snapshot.
json SceneAutomation::Snapshot() {
    json s;
    const Clock& clock = engine_.GetClock();
    s["time"] = clock.unscaledTime;
    s["frame"] = clock.frame;
    // Anything but an active level screen reports as "menu".
    s["screen"] = e_.levelPanel->ActiveInHierarchy() ? "level" : "menu";
    s["prefs"] = PrefsJson(engine_.Prefs());
    s["visible"] = VisiblePanels();
    s["mixerDb"] = engine_.Sound().GetMixerFloat("sounds");
    SnapshotComponents(s);
    s["log"] = engine_.GetLog().TakeNew();
    return s;
}

// An unknown name does nothing. The tap goes by position: a rectangle at x 100 and 60 wide is
// pressed and released at x 130, so an element lying over that point may receive it instead.
void SceneAutomation::Tap(const std::string& name) {
    Element* e = engine_.Find(name);
    if (!e) return;
    Rect r = engine_.ScreenRect(*e);
    Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    engine_.QueuePointer({PointerPhase::Down, c});
    engine_.QueuePointer({PointerPhase::Up, c});
}

// With close false this only asks. The tap is merely queued, so the dialog is still up when this
// returns. With languageMenu (7) over settingsPanel (6), one call taps languageClose and leaves
// the settings for the next call.
bool SceneAutomation::CloseTopPanel(bool close) {
    // Top of the stack first; the dialogs without a close control stay until their button is used.
    std::vector<const PanelRow*> dialogs;
    for (const PanelRow& row : Panels())
        if (row.stack > 0) dialogs.push_back(&row);
    // std::sort sets no order among equal stack numbers, so dialogs whose order matters need
    // different ones.
    std::sort(dialogs.begin(), dialogs.end(),
              [](const PanelRow* a, const PanelRow* b) { return a->stack > b->stack; });
    for (const PanelRow* row : dialogs) {
        Element* panel = PanelElement(*row, e_, engine_);
        if (!panel || !panel->ActiveInHierarchy()) continue;
        // A dialog without a close control still ends the search with true, so nothing beneath it
        // gets closed.
        if (close && row->close) Tap(row->close);
        return true;
    }
    return false;
}

// For a cover at x 40 and 600 wide, 0.5 gives 340. Values outside 0..1 are not clamped and land
// beside the cover.
Vec2 SceneAutomation::CoverToScreen(Vec2 c) const {
    Rect r = engine_.ScreenRect(*e_.level->cover);
    return {r.x + c.x * r.width, r.y + c.y * r.height};
}

void SceneAutomation::SnapshotComponents(json& s) {
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    s["menu"] = {{"title", e_.menuTitle->Text()->text},
                 {"soundLabel", e_.labels.soundLabel->Text()->text},
                 {"languageName", e_.labels.languageName->Text()->text},
                 {"language", g}};
    // Both texts are present for every pack, and the one that does not apply is an empty string,
    // so a reader finds the same keys on locked and unlocked tiles.
    json packs = json::array();
    for (const PackParam* p : c_.packs) {
        Element& tile = p->GetElement();
        packs.push_back({{"id", p->pack_id},
                         {"name", p->Name()},
                         {"locked", !p->IsUnlock()},
                         {"lockText", p->IsUnlock() ? std::string() : p->LockText()},
                         {"percentText", p->IsUnlock() ? p->PercentText() : std::string()},
                         {"fillWidth", p->FillWidth()},
                         {"tappable", tile.Button()->interactable}});
    }
    s["packs"] = std::move(packs);
    // On the menu the "level" key is absent altogether, so readers must test for it.
    if (e_.levelPanel->ActiveInHierarchy()) {
        const LevelScript& l = *c_.level;
        json lv;
        lv["pack"] = l.CurPack();
        lv["level"] = l.Level();
        lv["maxLevels"] = l.maxLevels;
        lv["word"] = l.Word();
        lv["levelText"] = e_.level->levelText->Text()->text;
        lv["coinsText"] = e_.moneyText->Text()->text;
        lv["hintLetters"] = l.HintLetters();
        lv["ink"] = c_.clear->InkFraction();
        lv["hint2Tappable"] = e_.level->WordHintTappable();
        json slots = json::array();
        // Slot i on the screen pairs with entry i of AnswerIDs(). A negative id means an empty
        // slot, whose text is reported as empty whatever its face holds.
        for (int i = 0; i < static_cast<int>(l.AnswerIDs().size()); ++i) {
            Element& slot = *e_.level->Slot(i);
            Element& face = slot.Child(AnswerParam::kFaceChild);
            int id = l.AnswerIDs()[static_cast<size_t>(i)];
            slots.push_back({{"text", id >= 0 ? face.Text()->text : std::string()},
                             {"filled", id >= 0},
                             {"green", face.Text()->color.g > 0.5f && face.Text()->color.r < 0.5f},
                             {"marker", slot.Child(AnswerParam::kMistakeChild).ActiveSelf()}});
        }
        lv["slots"] = std::move(slots);
        json pool = json::array();
        // Inactive letters stay in the list with their label, so an index here is still the
        // letter's index in the pool.
        for (int i = 0; i < l.PoolSize(); ++i)
            pool.push_back({{"label", l.LettersChar()[static_cast<size_t>(i)]},
                            {"active", l.ActiveLetters()[static_cast<size_t>(i)] == 1}});
        lv["pool"] = std::move(pool);
        lv["crowdText"] =
            e_.level->networkPanel->ActiveInHierarchy() ? e_.level->crowdText->Text()->text : std::string();
        // The colour is read even while the panel is hidden, unlike the text above.
        Color cc = e_.level->networkPanel->Image()->color;
        lv["crowdColor"] = json::array({cc.r, cc.g, cc.b, cc.a});
        lv["crowdHistogram"] = l.CrowdBands() ? json(*l.CrowdBands()) : json(nullptr);
        s["level"] = std::move(lv);
    }
    // Starting from an array gives [] and not null when there are no records.
    json records = json::array();
    for (auto& r : c_.analytics->TakeRecords())
        records.push_back(std::move(r));
    s["analytics"] = std::move(records);
}

} // namespace sw
