#pragma once
// Builds every element of both screens and their panels; nothing is wired or running yet.

#include "app/Assets.h"
#include "app/SceneElements.h"
#include "platform/Engine.h"

namespace sw {

class SceneBuilder {
  public:
    SceneBuilder(Engine& engine, const Assets& assets) : engine_(engine), assets_(assets) {}

    // The elements under the engine's root, in drawing order.
    SceneElements Build();
    // The screen that asks for a phone held sideways to be turned upright: above everything, so it is
    // built last, after the ad kit's views.
    void BuildTurnScreen();
    const SceneElements& Elements() const { return e_; }

  private:
    void BuildBackground();
    void BuildLevelScreen(Element& parent);
    void BuildMenuScreen(Element& parent);
    // The panels over both screens, each by its builder, in drawing order.
    void BuildPanels(Element& parent);
    void BuildTopBar(Element& parent);
    void BuildSettings(Element& parent);
    void BuildLanguageMenu(Element& parent);
    void BuildCoinsPanel(Element& parent);
    void BuildUnlockMenu(Element& parent);
    void BuildDailyBonus(Element& parent);
    void BuildWinPanel(Element& parent);
    void BuildQuitPanel(Element& parent);
    void BuildFlyingCoins(Element& parent);
    void BuildSaveNotice(Element& parent);
    void BuildFade();

    Engine& engine_;
    const Assets& assets_;
    SceneElements e_;
};

} // namespace sw
