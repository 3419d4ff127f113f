/*
 * Plays the coin counter's animations as coroutines that hand control to one another. StartAnim
 * launches CoinsAnim, which works out the number of coins and starts one OneCoinAnim for each
 * extra coin as the bar drains; the last of these to finish launches the CoinsMoveAnim flights,
 * and each landing starts a PanelCoinAnim. With no extra coin, CoinsAnim starts the lone flight
 * itself. These routines share waitCount, hideCount, coinsCount and addCoins, so one reward must
 * end before the next begins. AddExtraMoney leaves those counters alone but drives the same scales
 * and label.
 */
#include "coins/AddCoins.h"

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "state/Coins.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <cmath>

namespace sw {

void AddCoins::OnFirstFrame() {
    Source();
}

// Makes the player on first use, so a sound requested before OnFirstFrame still has one, and later
// calls reuse it.
SoundPlayer& AddCoins::Source() {
    if (!audioSource) audioSource = &GetEngine().Sound().CreatePlayer();
    return *audioSource;
}

float AddCoins::Dt() const {
    return GetEngine().GetClock().frameTime;
}

void AddCoins::StartAnim(float inkLeft) {
    completePercent = inkLeft;
    coinsCount = 1;
    StartRoutine(CoinsAnim());
}

void AddCoins::AddExtraMoney(int bonus) {
    StartRoutine(AddMoneyAnim(bonus));
}

// An id out of range or an empty slot is skipped quietly; the calling routine still runs its full
// time and keeps its count.
void AddCoins::ShowCoin(int id) {
    if (id < 0 || static_cast<size_t>(id) >= coins.size() || !coins[static_cast<size_t>(id)]) return;
    Element& coin = *coins[static_cast<size_t>(id)];
    coin.SetActive(true);
    Random& random = GetEngine().GetRandom();
    const float x = random.Range(-2.0f, 2.0f);
    const float y = random.Range(0.0f, 4.0f);
    coin.SetWorldPosition({x, y, 0});
    Source().PlayOneShot(showSound, 0.5f);
}

void AddCoins::SetCoinScale(int id, float s) {
    if (id < 0 || static_cast<size_t>(id) >= coins.size() || !coins[static_cast<size_t>(id)]) return;
    if (GetEngine().ReducedMotion()) s = 1; // the coin shows at once instead of growing
    coins[static_cast<size_t>(id)]->localScale = {s, s, s};
}

void AddCoins::SetPulseScale(bool grow, float t) {
    // Both choices give a scale of exactly 1: Lerp(1, 1.2, 0) while growing and Lerp(1.2, 1, 1)
    // while shrinking.
    if (GetEngine().ReducedMotion()) t = grow ? 0 : 1; // no pulse: the counter still counts at the peak
    const float coin = grow ? Lerp(1, 1.2f, t) : Lerp(1.2f, 1, t);
    const float text = grow ? Lerp(1, 1.3f, t) : Lerp(1.3f, 1, t);
    if (panelCoin) panelCoin->localScale = {coin, coin, coin};
    if (panelText) panelText->localScale = {text, text, text};
}

// With 50 stored and 3 not yet counted the label reads 47; it never goes below 0.
void AddCoins::ShowBalanceMinus(int notYetCounted) {
    if (moneyText && moneyText->Text())
        moneyText->Text()->text =
            std::to_string(std::max(0, Coins::Get(GetEngine().Prefs()) - notYetCounted));
}

Routine AddCoins::CoinsAnim() {
    ShowCoin(0);
    for (float t = 0; t < 1;) {
        t = Clamp01(t + appearRate * Dt());
        SetCoinScale(0, t);
        co_await NextFrame();
    }

    // Kept to 0..1 so that a bad figure can neither add coins nor stall the sequence
    // (a NaN would make the pause below endless and the level would never show its next panel).
    float p = completePercent;
    // Written as a negation because every comparison with NaN is false: a plain p < 0 would let
    // NaN through.
    if (!(p >= 0.0f)) p = 0.0f;
    if (p > 1.0f) p = 1.0f;

    const int count = static_cast<int>(coins.size());
    // Six coins give the steps 0, 0.2, 0.4, 0.6 and 0.8; p = 0.5 passes the first three, so
    // coinsCount becomes 4. At p = 0 none passes, and with fewer than two coins the loop never
    // runs, so it cannot divide by zero.
    for (int i = 0; i <= count - 2; ++i)
        if (static_cast<float>(i) / static_cast<float>(count - 1) < p) ++coinsCount;
    addCoins = coinsCount;
    // One less than coinsCount, because coin 0 has already appeared.
    waitCount = hideCount = coinsCount - 1;

    const float r = std::fmod(p, 0.2f);
    co_await WaitSeconds((0.2f - r) * 0.75f);

    if (waitCount > 0) {
        const float positions = static_cast<float>(hideCoins.size());
        for (float t = p; t > 0;) {
            t = Clamp01(t - drainRate * Dt());
            if (fillCoinsLine && fillCoinsLine->Image()) fillCoinsLine->Image()->fillAmount = t;
            // With hideCount = 3 and five indicators, coins are released at t = 0.4, 0.2 and 0.
            // Clamp01 makes the final t exactly 0, so the last coin is released before the outer
            // loop ends.
            while (hideCount > 0 && t <= static_cast<float>(hideCount - 1) / positions) {
                const int j = hideCount - 1;
                if (static_cast<size_t>(j) < hideCoins.size() && hideCoins[static_cast<size_t>(j)]) {
                    hideCoins[static_cast<size_t>(j)]->ResetTrigger("show");
                    hideCoins[static_cast<size_t>(j)]->SetTrigger("hide");
                }
                // Started even when the indicator is missing: OneCoinAnim's countdown needs every
                // extra coin to arrive.
                StartRoutine(OneCoinAnim(j + 1));
                --hideCount;
            }
            co_await NextFrame();
        }
        co_return; // the extra coins carry the sequence on
    }

    // The single landing then brings the count to 0 and fires onFlightsDone.
    waitCount = 1;
    co_await WaitSeconds(flyWait);
    StartRoutine(CoinsMoveAnim(0));
}

Routine AddCoins::OneCoinAnim(int id) {
    ShowCoin(id);
    for (float t = 0; t < 1;) {
        t = Clamp01(t + appearRate * Dt());
        SetCoinScale(id, t);
        co_await NextFrame();
    }
    // Only the coin that brings the count to 0 goes on to launch the flights for all; the others
    // end here.
    if (--waitCount != 0) co_return;

    co_await WaitSeconds(flyWait);
    // Reset before the first flight starts, since landings count it down. Four coins start from 3
    // and go 2, 1, 0, -1, so onFlightsDone fires once and the last landing does not repeat it.
    waitCount = coinsCount - 1;
    for (int k = 0; k < coinsCount; ++k) {
        StartRoutine(CoinsMoveAnim(k));
        co_await WaitSeconds(flightGap);
    }
}

Routine AddCoins::CoinsMoveAnim(int id) {
    Element* coin =
        id >= 0 && static_cast<size_t>(id) < coins.size() ? coins[static_cast<size_t>(id)] : nullptr;
    // Both ends are read once at the start. A missing coin still takes the flight's full time and
    // counts as a landing.
    const Vec3 start = coin ? coin->WorldPosition() : Vec3{};
    const Vec3 end = panelCoin ? panelCoin->WorldPosition() : start;
    for (float t = 0; t < 1;) {
        t = Clamp01(t + flightRate * Dt());
        // With reduced motion the coin is at the counter at once; its flight still takes as long.
        if (coin) coin->SetWorldPosition(GetEngine().ReducedMotion() ? end : Lerp(start, end, t));
        co_await NextFrame();
    }
    if (coin) coin->SetActive(false);
    StartRoutine(PanelCoinAnim());
    if (--waitCount == 0) {
        if (onFlightsDone) onFlightsDone();
    }
}

Routine AddCoins::PanelCoinAnim() {
    --addCoins;
    for (float t = 0; t < 1;) {
        t = Clamp01(t + pulseRate * Dt());
        SetPulseScale(true, t);
        co_await NextFrame();
    }
    // Read at the peak: each landing has lowered it by one, so each peak raises the counter by one.
    ShowBalanceMinus(addCoins);
    Source().PlayOneShot(coinSound, 1);
    for (float t = 0; t < 1;) {
        t = Clamp01(t + pulseRate * Dt());
        SetPulseScale(false, t);
        co_await NextFrame();
    }
}

// Six half pulses at the same rate as c bring it to 6 as the last one ends. For a bonus of 30, c =
// 2 after the first pulse leaves 20 still held back from the label.
Routine AddCoins::AddMoneyAnim(int bonus) {
    float c = 0;
    auto countUp = [&] {
        // The upper limit keeps the held-back part from turning negative, which would show more
        // than the balance.
        c = std::clamp(c + countRate * Dt(), 0.0f, 6.0f);
        ShowBalanceMinus(Nearest(Lerp(static_cast<float>(bonus), 0.0f, c / 6.0f)));
    };
    for (int pulse = 0; pulse < 3; ++pulse) {
        for (float t = 0; t < 1;) {
            t = Clamp01(t + pulseRate * Dt());
            SetPulseScale(true, t);
            countUp();
            co_await NextFrame();
        }
        Source().PlayOneShot(coinSound, 1);
        for (float t = 0; t < 1;) {
            t = Clamp01(t + pulseRate * Dt());
            SetPulseScale(false, t);
            countUp();
            co_await NextFrame();
        }
    }
}

} // namespace sw
