/*
 * Runs screen changes as one coroutine: the public calls set fadeRunning and start FadePanelAnim,
 * which darkens the overlay, swaps the screens while it covers them, then clears it. The flag
 * stays set until the coroutine's last statement, so a request during the fade-out is dropped too.
 * LevelScript must be present, while the panels, ads, hints, menu and sounds are each checked for
 * null.
 */
#include "level/LevelTransitions.h"

#include "level/LevelHints.h"
#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "menu/MainScript.h"
#include "menu/PlaySounds.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "services/Admob.h"

namespace sw {

LevelTransitions::~LevelTransitions() {
    StopAllRoutines();
}

LevelScript& LevelTransitions::Level() const {
    return *Get<LevelScript>();
}

void LevelTransitions::StartFade(Fade fade) {
    fadeRunning = true;
    StartRoutine(FadePanelAnim(fade));
}

void LevelTransitions::OpenPack(const OpenedPack& pack) {
    Level().TakePack(pack);
    OpenPack();
}

void LevelTransitions::OpenPack() {
    if (fadeRunning) return;
    StartFade(Fade::OpenPack);
    if (Admob* ads = Get<Admob>()) ads->ShowBanner();
}

void LevelTransitions::GoNextLevel() {
    if (fadeRunning) return;
    StartFade(Fade::NextLevel);
    if (Admob* ads = Get<Admob>()) ads->ShowInterstitialAd();
}

void LevelTransitions::GoToMenu() {
    if (fadeRunning) return;
    StartFade(Fade::ToMenu);
}

void LevelTransitions::GoToMenuFromLast() {
    if (fadeRunning) return;
    // Paid after the guard, so a second press during the fade cannot pay the bonus again.
    Level().PayPackBonus();
    StartFade(Fade::ToMenuAfterBonus);
}

Routine LevelTransitions::FadePanelAnim(Fade fade) {
    const Clock& clock = GetEngine().GetClock();
    if (fade == Fade::ToMenuAfterBonus) co_await WaitSeconds(0.8);
    float t = 0;
    ImagePart* overlay = fadePanel ? fadePanel->Image() : nullptr;
    if (fadePanel) fadePanel->SetActive(true);
    const Color c = overlay ? overlay->color : kWhite;
    const float rate = fade == Fade::NextLevel ? 2.0f : 5.0f;
    for (;;) {
        // At 60 frames per second t grows by 5/60 a frame and takes about 12 frames to reach 1; at
        // rate 2 it takes about 30. The clamp stops a long frame from overshooting.
        t = Clamp01(t + clock.frameTime * rate);
        if (overlay) overlay->color = c.WithAlpha(t);
        co_await NextFrame();
        // Tested after the wait, so the frame with full alpha is over before the screens change.
        if (t >= 1) break;
    }

    LevelScript& level = Level();
    if (fade == Fade::OpenPack) {
        level.view->screen->SetActive(true);
        if (menuPanel) menuPanel->SetActive(false);
        if (level.OpenLevel())
            if (LevelHints* hints = Get<LevelHints>()) hints->ReplayHints();
    } else if (fade == Fade::NextLevel) {
        level.OpenNextLevel();
    } else {
        level.view->screen->SetActive(false);
        if (menuPanel) menuPanel->SetActive(true);
        if (MainScript* menu = Get<MainScript>()) menu->UpdateAllPacks();
        if (PlaySounds* sounds = Get<PlaySounds>()) sounds->PlayButtonSound();
        if (Admob* ads = Get<Admob>()) ads->HideBanner();
    }

    for (;;) {
        if (t <= 0) break;
        t = Clamp01(t - clock.frameTime * 10);
        if (overlay) overlay->color = c.WithAlpha(t);
        co_await NextFrame();
    }
    if (fadePanel) fadePanel->SetActive(false);
    // Cleared last; leaving earlier without this would block every later transition.
    fadeRunning = false;
}

} // namespace sw
