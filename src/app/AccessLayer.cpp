#include "app/AccessLayer.h"

#include "app/SceneLayout.h"
#include "platform/Engine.h"
#include "platform/LayoutReport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sw {

namespace {

// The element at a layout path ("safeArea/menuPanel/settingsButton"), or null.
Element* AtPath(Engine& engine, const std::string& path) {
    Element* e = &engine.Root();
    size_t from = 0;
    while (e && from <= path.size()) {
        const size_t slash = path.find('/', from);
        const std::string part =
            path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        Element* next = nullptr;
        for (int i = 0; i < e->ChildCount() && !next; ++i)
            if (e->Child(i).Name() == part && e->Child(i).ActiveSelf()) next = &e->Child(i);
        e = next;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return e;
}

// The texts a control shows, itself and its shown descendants, the nearest first (a pack tile's name
// before its progress), else in the tree's order; and whether it shows a lock.
struct Shown {
    std::vector<std::pair<int, std::string>> texts; // depth, text
    bool locked = false;
};

void Collect(const Element& e, int depth, Shown& out) {
    if (!e.ActiveSelf()) return;
    if (const TextPart* t = e.Text(); t && !t->text.empty() && t->color.a > 0)
        out.texts.emplace_back(depth, t->text);
    if (e.Name() == "lockPanel") out.locked = true;
    for (int i = 0; i < e.ChildCount(); ++i)
        Collect(e.Child(i), depth + 1, out);
}

} // namespace

nlohmann::json AccessibleControls(Engine& engine) {
    nlohmann::json out = nlohmann::json::array();
    for (const LayoutEntry& entry : ReportLayout(engine, SceneLayout::IsStableName, {})) {
        if (entry.kind != "button" || !entry.reachable) continue;
        Shown shown;
        if (const Element* e = AtPath(engine, entry.path)) Collect(*e, 0, shown);
        std::stable_sort(shown.texts.begin(), shown.texts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> texts;
        for (auto& [depth, text] : shown.texts)
            texts.push_back(std::move(text));
        const Rect& r = entry.rect;
        nlohmann::json c{{"name", entry.name}, {"texts", texts}, {"rect", {r.x, r.y, r.width, r.height}}};
        if (shown.locked) c["locked"] = true;
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace sw
