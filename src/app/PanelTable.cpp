/*
 * Pairs each panel's name with a way to reach its element in whichever scene is passed in. The
 * rows hold captureless lambdas, not element pointers, so the table is a compile-time constant
 * that exists before any scene does. Callers walk the rows from Panels() and hand each one to
 * PanelElement(), which gives the element as it stands at that moment.
 */
#include "app/PanelTable.h"

#include "level/LevelView.h"
#include "platform/Engine.h"

namespace sw {

namespace {
using E = const SceneElements&;
// clang-format off
constexpr PanelRow kPanels[] = {
    // name              element                                        close            stack  full screen  over level
    {"menuPanel",       [](E e) { return e.menuPanel; }},
    {"levelPanel",      [](E e) { return e.levelPanel; }},
    {"nextPanel",       [](E e) { return e.level->nextPanel; }},
    {"winPanel",        [](E e) { return e.winPanel; },                  "winButton",      1, true},
    {"networkPanel",    [](E e) { return e.level->networkPanel; }},
    {"buyCoinsPanel",   [](E e) { return e.buyCoinsPanel; },             "buyCoinsClose",  4, true},
    {"unlockMenu",      [](E e) { return e.unlockMenu; },                "unlockClose",    3, true},
    {"daylyCoinsPanel", [](E e) { return e.daylyCoinsPanel; },           nullptr,          2, true},
    {"languageMenu",    [](E e) { return e.languageMenu; },              "languageClose",  7, true},
    {"settingsPanel",   [](E e) { return e.settingsPanel; },             "settingsClose",  6, true},
    {"fadePanel",       [](E e) { return e.fadePanel; },                 nullptr,          0, true},
    {"adBanner",        nullptr},
    {"adInterstitial",  nullptr,                                         "adClose",        9, false, true},
    {"adVideo",         nullptr,                                         "adClose",        9, false, true},
    {"turnPanel",       [](E e) { return e.turnPanel; },                 nullptr,          0, true},
    {"saveNotice",      [](E e) { return e.saveNotice; }},
    {"albumPanel",      [](E e) { return e.albumPanel; },                "albumClose",     5, false},
    {"quitPanel",       [](E e) { return e.quitPanel; },                 "quitNo",         8, true},
    {"syncPanel",       nullptr,                                          "syncClose",      9, true},
    {"syncConfirmPanel", nullptr,                                         "syncConfirmNo", 10, true},
};
// clang-format on
} // namespace

// The span views a constant array with static storage, so it stays valid for the whole run, and
// its length follows the array when a row is added.
std::span<const PanelRow> Panels() {
    return kPanels;
}

// The winPanel row returns elements.winPanel, while adBanner has no function and is searched for
// as "adBanner" on each call. The nextPanel and networkPanel rows go through elements.level, which
// must be set before they are resolved.
Element* PanelElement(const PanelRow& row, const SceneElements& elements, Engine& engine) {
    return row.element ? row.element(elements) : engine.Find(row.name);
}

} // namespace sw
