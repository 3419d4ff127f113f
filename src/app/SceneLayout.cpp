#include "app/SceneLayout.h"

#include "app/PanelTable.h"

#include "level/LevelView.h"
#include "menu/MainScript.h"
#include "platform/Engine.h"
#include "platform/SetCanvasBounds.h"
#include "scratch/ClearImage.h"
#include "services/Admob.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <string_view>

namespace sw {

using nlohmann::json;

namespace {

// Sets e's anchors so that it covers the whole screen, whatever rectangle its parent has.
void CoverScreen(Engine& engine, Element& e) {
    // Anchors are fractions of the parent's rectangle, so values below 0 or above 1 reach beyond
    // it. For a parent at (0, 100) of 400 by 800 on a 400 by 1000 screen they become (0, -0.125)
    // and (1, 1.125). An element without a parent is left as it is.
    const Element* parent = e.Parent();
    if (!parent) return;
    const Rect p = engine.ScreenRect(*parent);
    // Guards the divisions below; written as a negated comparison, it turns away NaN as well as
    // zero and negative sizes.
    if (!(p.width > 0) || !(p.height > 0)) return;
    const float w = static_cast<float>(engine.Screen().width), h = static_cast<float>(engine.Screen().height);
    e.SetAnchors({-p.x / p.width, -p.y / p.height}, {(w - p.x) / p.width, (h - p.y) / p.height});
    // With the size and offset at zero the anchors alone set the rectangle; a leftover value would
    // shift or grow it.
    e.sizeDelta = {0, 0};
    e.anchoredPosition = {0, 0};
}

json RectJson(const Rect& r) {
    return json::array({r.x, r.y, r.width, r.height});
}

} // namespace

bool SceneLayout::IsStableName(const std::string& name) {
    // The panels and their close controls, the protocol's other names, and the few more the layout
    // check looks for.
    for (const PanelRow& row : Panels())
        if (name == row.name || (row.close && name == row.close)) return true;
    static constexpr std::string_view kNames[] = {
        "clear",           "cover",        "picture",          "hint1",
        "hint2",           "menuButton",   "nextButton",       "winButton",
        "dailyBonusClaim", "watchVideo",   "settingsButton",   "soundSwitch",
        "languageButton",  "rateButton",   "groupButton",      "coinsButton",
        "adClose",         "turnText",     "inkBar",           "answerPanel",
        "letterPanel",     "menuTitle",    "videoMessage",     "crowdText",
        "answerGlow",      "pictureCard",  "endPackBonusText", "largeTilesSwitch",
        "contrastSwitch",  "motionSwitch", "albumButton",      "shareButton",
        "shareMessage",    "crowdChart"};
    for (std::string_view n : kNames)
        if (name == n) return true;
    for (std::string_view prefix : {"pack:", "letter:", "slot:", "language:", "albumPicture:"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

json SceneLayout::Layout(const TextFitFn& fits) {
    json elements = json::array();
    for (const LayoutEntry& e : ReportLayout(engine_, IsStableName, fits)) {
        json j{{"name", e.name},
               {"path", e.path},
               {"kind", e.kind},
               {"rect", RectJson(e.rect)},
               {"blocks", e.blocks}};
        if (e.fits) j["fits"] = *e.fits;
        if (!e.lines.empty()) j["lines"] = e.lines;
        if (e.kind == "button") j["reachable"] = e.reachable;
        auto rgba = [](const Color& c) { return json::array({c.r, c.g, c.b, c.a}); };
        if (e.color) j["color"] = rgba(*e.color);
        if (e.top && e.top->a > 0) j["top"] = rgba(*e.top);
        if (e.textured) j["textured"] = true;
        if (e.textColor) j["textColor"] = rgba(*e.textColor);
        elements.push_back(std::move(j));
    }
    const ScreenInfo& screen = engine_.Screen();
    const Rect stage = engine_.StageRect();
    const Rect& stageSafe = engine_.Stage().safeArea;
    // The level in the landscape arrangement plays in the whole screen's safe area; the menu, and every
    // other shape, in the stage's.
    const bool landscape = e_.level->CurrentArrangement() == LevelView::Arrangement::Landscape;
    const bool levelWide = landscape && e_.levelPanel->ActiveInHierarchy();
    const Rect safe =
        levelWide ? screen.safeArea
                  : Rect{stageSafe.x + stage.x, stageSafe.y + stage.y, stageSafe.width, stageSafe.height};
    return {{"screen", json::array({screen.width, screen.height})},
            {"stage", RectJson(stage)},
            {"safe", RectJson(safe)},
            {"turned", turnedAside_},
            {"arrangement", landscape      ? "landscape"
                            : turnedAside_ ? "turnUpright"
                                           : "column"},
            {"elements", std::move(elements)}};
}

void SceneLayout::ScreenChanged() {
    // In the order of the first layout: the canvas and the safe area first, then what is sized from
    // the canvas's height, then what measures the sized elements.
    c_.bounds->ScreenChanged();
    e_.level->LayOut();
    c_.main->ScreenChanged();
    c_.clear->ScreenChanged();
    c_.admob->ScreenChanged();
    ReachScreenEdges();
}

void SceneLayout::ReachScreenEdges() {
    Element& root = engine_.Root();
    root.LayoutTree();
    if (e_.background) CoverScreen(engine_, *e_.background);
    // The overlays and the dialogs' shade cover the whole screen, notch and the sides of a wide screen
    // included.
    for (const PanelRow& row : Panels())
        if (Element* e = row.fullScreen ? PanelElement(row, e_, engine_) : nullptr) CoverScreen(engine_, *e);

    // The bands behind the top bar and the bottom edge span the screen's width where the level does.
    const bool landscape = LevelView::ArrangementFor(engine_.Screen(), engine_.CanvasScaleFactor()) ==
                           LevelView::Arrangement::Landscape;
    for (Element* band : {e_.topBand, e_.bottomBand}) {
        const Element* parent = band ? band->Parent() : nullptr;
        if (!parent) continue;
        const Rect p = engine_.ScreenRect(*parent);
        const float w = static_cast<float>(engine_.Screen().width);
        const bool wide = landscape && p.width > 0;
        band->anchorMin.x = wide ? -p.x / p.width : 0;
        band->anchorMax.x = wide ? (w - p.x) / p.width : 1;
    }

    // The full-stage views shown over the level span the screen with it; their content keeps to the
    // stage's column.
    const Rect stage = engine_.StageRect();
    const float sw = static_cast<float>(engine_.Screen().width);
    for (const PanelRow& row : Panels()) {
        Element* e = row.overLevel ? PanelElement(row, e_, engine_) : nullptr;
        if (!e) continue;
        if (landscape && sw > 0) {
            CoverScreen(engine_, *e);
        } else {
            e->SetAnchors({0, 0}, {1, 1});
            e->sizeDelta = {0, 0};
            e->anchoredPosition = {0, 0};
        }
        for (int i = 0; i < e->ChildCount(); ++i) {
            Element& content = e->Child(i);
            content.anchorMin.x = landscape && sw > 0 ? stage.x / sw : 0;
            content.anchorMax.x = landscape && sw > 0 ? stage.XMax() / sw : 1;
        }
    }

    // A phone held sideways whose stage would make the tiles too small for a finger (a tablet plays on
    // in the level screen's landscape arrangement).
    const bool aside = LevelView::ArrangementFor(engine_.Screen(), engine_.CanvasScaleFactor()) ==
                       LevelView::Arrangement::TurnUpright;
    if (aside != turnedAside_) {
        turnedAside_ = aside;
        engine_.SetHeld(aside);
    }
    if (e_.turnPanel) {
        e_.turnPanel->SetActive(aside);
        const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
        e_.turnText->Text()->text = LangSystem::Text(LangSystem::lng.turnUpright, g);
    }
}

} // namespace sw
