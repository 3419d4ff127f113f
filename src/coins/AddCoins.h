#pragma once
// The coin counter's animations: the reward of a solved level (StartAnim) and a bonus count-up
// (AddExtraMoney). Both only animate: the caller has already stored the new balance in "coins", and
// the counter shows that balance minus what has not been counted in yet.
//
// Reward sequence (p = the level's ink fraction left; L = coins.size(), H = hideCoins.size()):
//
//   when                                   what
//   ------------------------------------   -----------------------------------------------------------
//   StartAnim frame                        coin 0 shown at a random world point, showSound (0.5),
//                                          scale += 5 dt (same frame)
//   each next frame until scale = 1        scale += 5 dt                          (0.2 s)
//   frame after scale = 1                  count: coinsCount = 1 + #{i < L-1 : i/(L-1) < p};
//                                          waitCount = hideCount = coinsCount - 1; addCoins = coinsCount
//   then (0.2 - p mod 0.2) x 0.75 s        pause (0.15 s at p = 0; practically nil at p = 1)
//   --- extra coins (coinsCount >= 2) -------------------------------------------------------------
//   frame the pause ends, and each next    t -= 0.75 dt; bar fill = t; every indicator j = hideCount-1
//   frame while t > 0                      with t <= j/H goes out ("show" cleared, "hide" set) and
//                                          releases coin j+1 (OneCoinAnim), in that same frame; a long
//                                          frame can pass several positions; indicator 0 at t = 0
//   each extra coin: start frame .. 0.2 s  shown, showSound (0.5), scale 0 -> 1
//   frame after the last extra coin's      0.2 s later: flights of coins 0 .. coinsCount-1 start,
//   scale reaches 1                        0.1 s apart; waitCount = coinsCount - 1
//   --- base coin alone (p = 0) -------------------------------------------------------------------
//   frame the pause ends                   waitCount = 1; 0.2 s later coin 0's flight starts
//   --- every flight ------------------------------------------------------------------------------
//   start frame .. 1/3 s                   position = lerp(start, counter coin, t), t += 3 dt
//   frame after t = 1 (the landing)        coin hidden; PanelCoinAnim starts (addCoins -= 1, pulse;
//                                          at the peak the counter = balance - addCoins, coinSound);
//                                          waitCount -= 1; at 0 onFlightsDone (the level end's next panel):
//                                          on the only coin's landing, or the next-to-last one's
//
// Pulse (0.2 s): grow 10 dt per frame from the start frame (counter coin 1 -> 1.2, counter 1 -> 1.3),
// the peak one frame after the grow reaches 1, shrinking from that same frame back to 1.
//
// Bonus (AddExtraMoney(coins)): three pulses with coinSound at each peak; in every pulse frame, after
// the scales, c += 10 dt (0..6) and the counter = balance - nearest(lerp(coins, 0, c / 6)).

#include "platform/Component.h"
#include "platform/Sound.h"

#include <functional>
#include <vector>

namespace sw {

class Animator;
class Element;

class AddCoins : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    Element* panelCoin = nullptr;     // the counter coin: the flights' target; pulses
    Element* panelText = nullptr;     // the coin counter's element; pulses
    std::vector<Element*> coins;      // the flying coins (6): 0 is the base coin; hidden between sequences
    Element* fillCoinsLine = nullptr; // the ink bar (an image whose fill amount is 0..1 of full ink)
    std::vector<Animator*> hideCoins; // the ink bar's coin indicators (5), triggers "show" / "hide"
    Element* moneyText = nullptr;     // the coin counter's label
    ClipRef coinSound;                // at each pulse peak, full volume
    ClipRef showSound;                // when a flying coin appears, volume 0.5
    // Told once per reward sequence, at the landing named above; the scene has it show the level
    // end's next panel (LevelScript::EndAddCoins).
    std::function<void()> onFlightsDone;

    static constexpr float appearRate = 5;    // coin scale per second (0.2 s)
    static constexpr float drainRate = 0.75f; // ink bar fraction per second
    static constexpr float flightRate = 3;    // flight progress per second (1/3 s)
    static constexpr float pulseRate = 10;    // pulse progress per second, each half (0.1 s)
    static constexpr float countRate = 10;    // bonus count-up progress per second (0..6)
    static constexpr double flightGap = 0.1;  // seconds between flight starts
    static constexpr double flyWait = 0.2;    // seconds from the last coin's appearance to the flights

    // --- Operations -----------------------------------------------------------------
    void OnFirstFrame() override; // makes the sound player

    // The reward of a level solved with this fraction of its ink left (0..1).
    void StartAnim(float completePercent);
    // A bonus of this many coins, already stored in "coins".
    void AddExtraMoney(int coins);

    // --- Read-only state ------------------------------------------------------------
    int WaitCount() const { return waitCount; }   // coins still awaited in the current phase
    int HideCount() const { return hideCount; }   // lit indicators the draining bar has not reached
    int CoinsCount() const { return coinsCount; } // flying coins of the current reward
    int PendingCoins() const { return addCoins; } // coins of the current reward not yet landed

  private:
    Routine CoinsAnim();
    Routine OneCoinAnim(int id);
    Routine CoinsMoveAnim(int id);
    Routine PanelCoinAnim();
    Routine AddMoneyAnim(int coins);

    // The first half of coin id's appearing: shown at a random point with its sound.
    void ShowCoin(int id);
    void SetCoinScale(int id, float s);
    // The pulse's scales: grow (t 0..1 from rest to the peak) or shrink (from the peak back).
    void SetPulseScale(bool grow, float t);
    void ShowBalanceMinus(int notYetCounted);
    float Dt() const;
    SoundPlayer& Source();

    SoundPlayer* audioSource = nullptr; // this object's sound player
    float completePercent = 0;          // ink fraction of the reward being played, as StartAnim was given it
    int waitCount = 0;                  // coins still awaited in the current phase (appearing, then flying)
    int hideCount = 0;                  // lit indicators the draining bar has not reached
    int coinsCount = 0;                 // flying coins of the current reward
    int addCoins = 0;                   // coins of the current reward that have not landed
};

} // namespace sw
