// The daily bonus over several starts of the game: each start is a fresh engine that keeps only the
// preferences, as a restart does.
#include "coins/DaylyCoins.h"
#include "coins/AddCoins.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sw {
namespace {

struct StartResult {
    bool offered = false; // the panel was shown on the first frame
    int coins = 0;        // "coins" when the start ended
    std::string dcoins;   // "dcoins" when the start ended
    std::string counter;  // the coin counter's text when the start ended
    std::vector<std::string> log;
};

// One start of the game on the given day; claims the bonus through the panel's button when asked
// and the panel is there.
StartResult StartOn(std::string& prefsText, Date today, bool claim) {
    HeadlessBackend backend;
    Engine engine(backend, ScreenInfo{}, 7);
    engine.Prefs().FromText(prefsText);
    Locale locale;
    locale.SetToday(today);

    Element& controller = engine.Root().AddChild("controller");
    AddCoins& anim = controller.AddComponent<AddCoins>();
    DaylyCoins& daily = controller.AddComponent<DaylyCoins>();
    anim.moneyText = &engine.Root().AddChild("moneyText");
    anim.moneyText->AddText();
    Element& panel = engine.Root().AddChild("daylyCoinsPanel");
    panel.SetActive(false);
    Element& button = panel.AddChild("dailyBonusClaim");
    button.AddButton().onClick = [&daily] { daily.AddCoins(); };
    daily.daylyCoinsPanel = &panel;
    daily.locale = &locale;

    engine.CreateComponents();
    engine.RunFrame(1.0f / 60);
    StartResult r;
    r.offered = panel.ActiveSelf();
    if (claim && r.offered) {
        Rect rect = engine.ScreenRect(button);
        Vec2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        // Two taps in one frame: only one can be paid.
        for (int i = 0; i < 2; ++i) {
            engine.QueuePointer({PointerPhase::Down, centre});
            engine.QueuePointer({PointerPhase::Up, centre});
        }
        for (int i = 0; i < 60; ++i)
            engine.RunFrame(1.0f / 60);
        EXPECT_FALSE(panel.ActiveSelf());
    }
    r.coins = engine.Prefs().GetInt("coins");
    r.dcoins = engine.Prefs().GetString("dcoins");
    r.counter = anim.moneyText->Text()->text;
    r.log = engine.GetLog().Lines();
    prefsText = engine.Prefs().ToText();
    return r;
}

TEST(DaylyCoins, FirstStartOnlyRemembersTheDay) {
    std::string prefs;
    StartResult r = StartOn(prefs, {2026, 12, 23}, true);
    EXPECT_FALSE(r.offered);
    EXPECT_EQ(r.dcoins, "2026-12-23 00:00:00");
    EXPECT_EQ(r.coins, 0);
}

TEST(DaylyCoins, NextDayPaysThirtyOnceAndTheSameDayOffersNothingMore) {
    std::string prefs;
    StartOn(prefs, {2026, 12, 23}, true);
    EXPECT_FALSE(StartOn(prefs, {2026, 12, 23}, true).offered); // same day

    Preferences p;
    p.FromText(prefs);
    p.SetInt("coins", 45);
    prefs = p.ToText();
    StartResult next = StartOn(prefs, {2026, 12, 24}, true);
    EXPECT_TRUE(next.offered);
    EXPECT_EQ(next.coins, 75);
    EXPECT_EQ(next.dcoins, "2026-12-24 00:00:00");
    EXPECT_EQ(next.counter, "75"); // the count-up has reached the balance

    StartResult again = StartOn(prefs, {2026, 12, 24}, true);
    EXPECT_FALSE(again.offered);
    EXPECT_EQ(again.coins, 75);
}

TEST(DaylyCoins, SkippedDaysDoNotAddUpAndAnUnclaimedOfferComesBack) {
    std::string prefs;
    StartOn(prefs, {2026, 12, 28}, false);
    for (int d = 29; d <= 31; ++d) {
        StartResult r = StartOn(prefs, {2026, 12, d}, false); // offered, not claimed
        EXPECT_TRUE(r.offered) << d;
        EXPECT_EQ(r.dcoins, "2026-12-28 00:00:00");
    }
    StartResult r = StartOn(prefs, {2027, 1, 2}, true); // five days after the stored one
    EXPECT_TRUE(r.offered);
    EXPECT_EQ(r.coins, 30);
    EXPECT_EQ(r.dcoins, "2027-01-02 00:00:00");
}

// A stored day later than today (a claim made with the clock years ahead) is taken as today: no
// bonus that day, and the next day offers it again instead of years later.
TEST(DaylyCoins, AStoredDayInTheFutureIsTakenAsToday) {
    std::string prefs;
    StartOn(prefs, {2036, 3, 1}, false);
    const StartResult back = StartOn(prefs, {2026, 3, 2}, true);
    EXPECT_FALSE(back.offered);
    EXPECT_EQ(back.dcoins, "2026-03-02 00:00:00");
    ASSERT_EQ(back.log.size(), 1u);
    EXPECT_NE(back.log[0].find("later than today"), std::string::npos) << back.log[0];
    EXPECT_FALSE(StartOn(prefs, {2026, 3, 2}, true).offered) << "the same day again";
    const StartResult next = StartOn(prefs, {2026, 3, 3}, true);
    EXPECT_TRUE(next.offered);
    EXPECT_EQ(next.coins, 30);
    EXPECT_EQ(next.dcoins, "2026-03-03 00:00:00");
}

TEST(DaylyCoins, UnreadableStoredDayCountsAsANewDayWithOneLogLine) {
    for (const char* stored : {"23.12.2026 00:00:00", "", "2026-02-30 00:00:00"}) {
        SCOPED_TRACE(stored);
        Preferences p;
        p.SetString("dcoins", stored);
        std::string prefs = p.ToText();
        StartResult r = StartOn(prefs, {2026, 12, 23}, true);
        EXPECT_TRUE(r.offered);
        EXPECT_EQ(r.coins, 30);
        EXPECT_EQ(r.dcoins, "2026-12-23 00:00:00");
        int lines = 0;
        for (const auto& l : r.log)
            lines += l.find("dcoins") != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
}

} // namespace
} // namespace sw
