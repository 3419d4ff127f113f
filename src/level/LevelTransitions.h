#pragma once
// The level screen's transitions, each behind one fade of the overlay: a pack opened from the menu,
// the next level of the open pack, and the two ways back to the menu (the second after the pack's
// bonus has counted up). A request while a fade runs is dropped. It sits beside the level
// controller, which prepares the levels it opens.
//
// One fade (F = the frame in which the fade-in reaches 1, dt = frame time):
//   back to the menu after the bonus first waits 0.8 s of game time (the bonus counts up meanwhile)
//   start .. F : overlay shown, alpha = t, t += dt x rate (2 for the next level, else 5) per frame
//   F+1        : the fade's action, then t -= 10 dt in the same frame
//   ..         : alpha = t, t -= 10 dt per frame; the step that finds t <= 0 hides the overlay

#include "platform/Component.h"
#include "platform/Routine.h"

namespace sw {

class Element;
class LevelScript;
struct OpenedPack;

class LevelTransitions : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    Element* menuPanel = nullptr; // the menu screen
    Element* fadePanel = nullptr; // the full-screen overlay

    ~LevelTransitions() override;

    // A pack tile hands its pack over: the controller takes its words, pictures and card, then the
    // menu gives way to the level screen on the pack's current level; the banner is asked for.
    void OpenPack(const OpenedPack& pack);
    void OpenPack();         // the same for the pack the controller holds
    void GoNextLevel();      // the next-level button: the pack's next level; interstitial request
    void GoToMenu();         // the menu button: level screen -> menu
    void GoToMenuFromLast(); // the win panel's button: the pack's bonus, then to the menu

    bool FadeRunning() const { return fadeRunning; } // a fade runs

  private:
    enum class Fade {
        OpenPack,         // menu -> level screen on the pack's current level
        NextLevel,        // the next level of the open pack, a slower fade
        ToMenu,           // level screen -> menu
        ToMenuAfterBonus, // the same after the pack bonus has counted up
    };
    LevelScript& Level() const;
    Routine FadePanelAnim(Fade fade);
    void StartFade(Fade fade);

    bool fadeRunning = false;
};

} // namespace sw
