// The coin reward sequence and the bonus count-up, recorded frame by frame.
#include "coins/AddCoins.h"
#include "platform/Animator.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sw {
namespace {

ClipRef Clip(const char* name) {
    return std::make_shared<const SoundClip>(SoundClip{name, nullptr});
}

class AddCoinsTest : public test::EngineFixture {
  protected:
    void SetUp() override {
        Element& controller = Root().AddChild("controller");
        anim = &controller.AddComponent<AddCoins>();
        // In the game this is the level controller's EndAddCoins (the next panel).
        anim->onFlightsDone = [this] { ++flightsDone; };

        Element& counter = Root().AddChild("coinsButton");
        counter.anchoredPosition = {230, 580};
        anim->panelCoin = &counter.AddChild("panelCoin");
        anim->panelText = &counter.AddChild("moneyText");
        anim->moneyText = anim->panelText;
        anim->moneyText->AddText();
        anim->coinSound = Clip("coin");
        anim->showSound = Clip("show");

        Element& layer = Root().AddChild("coinLayer");
        for (int i = 0; i < 6; ++i) {
            Element& c = layer.AddChild("flyingCoin:" + std::to_string(i));
            c.SetActive(false);
            anim->coins.push_back(&c);
        }
        Element& bar = Root().AddChild("inkBar");
        anim->fillCoinsLine = &bar.AddChild("inkFill");
        anim->fillCoinsLine->AddImage();
        for (int i = 0; i < 5; ++i)
            anim->hideCoins.push_back(
                &AddCoinIndicatorAnimator(bar.AddChild("indicator:" + std::to_string(i)), true));
    }

    // Starts the reward of a level solved with this much ink left, as the level end does: the
    // reward is stored first, the bar shows the ink left.
    void StartReward(float ink, int balance) {
        engine.Prefs().SetInt("coins", balance);
        anim->fillCoinsLine->Image()->fillAmount = ink;
        anim->StartAnim(ink);
        Record(); // what the start did in its own frame
    }

    // One frame's observations, turned into events against the previous frame.
    void Record() {
        std::vector<std::string> ev;
        for (int i = 0; i < 6; ++i) {
            Element& c = *anim->coins[i];
            const bool active = c.ActiveSelf();
            if (active && !wasActive[i]) {
                ev.push_back("show " + std::to_string(i));
                appearPos[i] = c.WorldPosition();
                flying[i] = false;
            }
            if (active && !flying[i] && !(c.WorldPosition() == appearPos[i])) {
                flying[i] = true;
                ev.push_back("fly " + std::to_string(i));
            }
            if (!active && wasActive[i]) ev.push_back("land " + std::to_string(i));
            wasActive[i] = active;
        }
        for (int j = 0; j < 5; ++j) {
            Animator& a = *anim->hideCoins[j];
            const bool out = a.IsSet("hide") || a.CurrentState() == "hidden";
            if (out && !wasOut[j]) ev.push_back("out " + std::to_string(j));
            wasOut[j] = out;
        }
        for (; endCalls < flightsDone; ++endCalls)
            ev.push_back("end");
        const std::string money = anim->moneyText->Text()->text;
        if (money != lastMoney) ev.push_back("money " + money);
        lastMoney = money;
        fill.push_back(anim->fillCoinsLine->Image()->fillAmount);
        if (!ev.empty()) events[frame] = ev;
        ++frame;
    }
    void Run(int frames, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i) {
            Step(1, dt);
            Record();
        }
    }
    // Frame of the first event with this text, or -1.
    int FrameOf(const std::string& e) const {
        for (const auto& [f, ev] : events)
            if (std::find(ev.begin(), ev.end(), e) != ev.end()) return f;
        return -1;
    }
    std::vector<std::string> Sequence(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& [f, ev] : events)
            for (const auto& e : ev)
                if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    std::string Dump() const {
        std::string s;
        for (const auto& [f, ev] : events) {
            s += std::to_string(f) + ":";
            for (const auto& e : ev)
                s += " [" + e + "]";
            s += "\n";
        }
        return s;
    }

    AddCoins* anim = nullptr;
    int flightsDone = 0; // onFlightsDone calls so far
    int endCalls = 0;    // of them, those Record has turned into "end" events

    int frame = 0; // frame 0 is the one StartAnim was called in
    std::map<int, std::vector<std::string>> events;
    std::vector<float> fill; // fill amount after each frame
    bool wasActive[6] = {}, flying[6] = {}, wasOut[5] = {};
    Vec3 appearPos[6];
    std::string lastMoney;
};

// At 1/60 s per frame: a coin appears over 13 frames (twelve steps of 5/60 in single precision stay a
// hair below 1), the count comes one frame later, 0.1 s is 6 frames, a flight 20, a pulse's grow 6.

TEST_F(AddCoinsTest, NoInkLeftFliesTheBaseCoinAloneAndEndsOnItsLanding) {
    Start();
    Step();
    StartReward(0, 31);
    Run(120);
    SCOPED_TRACE(Dump());
    EXPECT_EQ(Sequence("show"), (std::vector<std::string>{"show 0"}));
    EXPECT_TRUE(Sequence("out").empty());
    EXPECT_EQ(anim->CoinsCount(), 1);
    // Count at frame 13, then 0.15 s (9 frames) and 0.2 s (12 frames) before the flight.
    EXPECT_EQ(FrameOf("fly 0"), 13 + 9 + 12);
    EXPECT_EQ(FrameOf("land 0"), FrameOf("fly 0") + 20);
    EXPECT_EQ(FrameOf("end"), FrameOf("land 0"));
    EXPECT_EQ(FrameOf("money 31"), FrameOf("land 0") + 6); // the pulse's peak
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(Played(), (std::vector<std::string>{"show", "coin"}));
}

TEST_F(AddCoinsTest, FullInkDrainsTheBarReleasingOneCoinPerIndicator) {
    Start();
    Step();
    StartReward(1, 36);
    Run(240);
    SCOPED_TRACE(Dump());
    EXPECT_EQ(anim->CoinsCount(), 6);
    EXPECT_EQ(Sequence("out"), (std::vector<std::string>{"out 4", "out 3", "out 2", "out 1", "out 0"}));
    EXPECT_EQ(Sequence("show"),
              (std::vector<std::string>{"show 0", "show 5", "show 4", "show 3", "show 2", "show 1"}));
    // The pause before the drain is practically nil: the bar moves in the frame after the count.
    EXPECT_FLOAT_EQ(fill[13], 1);
    EXPECT_LT(fill[14], 1);
    for (int j = 4; j >= 0; --j) {
        SCOPED_TRACE(j);
        const int f = FrameOf("out " + std::to_string(j));
        ASSERT_GT(f, 0);
        EXPECT_EQ(FrameOf("show " + std::to_string(j + 1)), f); // released in the same frame
        EXPECT_LE(fill[f], j / 5.0f);                           // the bar has reached j / H ...
        EXPECT_GT(fill[f - 1], j / 5.0f);                       // ... in this very frame
    }
    EXPECT_FLOAT_EQ(fill[FrameOf("out 0")], 0);
    // The last extra coin up, 0.2 s, then the flights of coins 0 to 5, 0.1 s apart.
    EXPECT_EQ(FrameOf("fly 0"), FrameOf("show 1") + 13 + 12);
    for (int k = 1; k < 6; ++k)
        EXPECT_EQ(FrameOf("fly " + std::to_string(k)), FrameOf("fly 0") + 6 * k) << k;
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(FrameOf("land " + std::to_string(k)), FrameOf("fly " + std::to_string(k)) + 20) << k;
    // The level is told when the next-to-last coin lands; the last lands 0.1 s later.
    EXPECT_EQ(FrameOf("end"), FrameOf("land 4"));
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(anim->moneyText->Text()->text, "36");
    EXPECT_EQ(anim->PendingCoins(), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(anim->coins[i]->ActiveSelf());
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(anim->hideCoins[j]->CurrentState(), "hidden");
    const std::vector<std::string> played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), std::string("show")), 6);
    EXPECT_EQ(std::count(played.begin(), played.end(), std::string("coin")), 6);
    EXPECT_FLOAT_EQ(anim->panelCoin->localScale.x, 1);
    EXPECT_FLOAT_EQ(anim->panelText->localScale.x, 1);
}

TEST_F(AddCoinsTest, HalfInkPaysFourCoinsAfterAShortPause) {
    Start();
    Step();
    StartReward(0.5f, 34);
    Run(200);
    SCOPED_TRACE(Dump());
    EXPECT_EQ(anim->CoinsCount(), 4);
    EXPECT_EQ(Sequence("out"), (std::vector<std::string>{"out 2", "out 1", "out 0"}));
    EXPECT_EQ(Sequence("show"), (std::vector<std::string>{"show 0", "show 3", "show 2", "show 1"}));
    // (0.2 - 0.1) x 0.75 = 0.075 s after the count (frame 13): 5 frames.
    EXPECT_FLOAT_EQ(fill[17], 0.5f);
    EXPECT_LT(fill[18], 0.5f);
    EXPECT_EQ(FrameOf("end"), FrameOf("land 2"));
    EXPECT_EQ(FrameOf("land 3"), FrameOf("land 2") + 6);
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(anim->moneyText->Text()->text, "34");
    // Indicators 3 and 4 were never lit by this level's ink and are left alone.
    EXPECT_EQ(anim->hideCoins[3]->CurrentState(), "shown");
    EXPECT_EQ(anim->hideCoins[4]->CurrentState(), "shown");
}

// Less motion asked for: a coin shows at full size, is at the counter as its flight starts, the
// counter does not pulse; every flight still takes its 20 frames and the sequence ends as before.
TEST_F(AddCoinsTest, ReducedMotionMovesNothingAndKeepsEveryTiming) {
    engine.SetReducedMotion(true);
    Start();
    Step();
    StartReward(0.5f, 34);
    Run(1);
    EXPECT_EQ(anim->coins[0]->localScale, (Vec3{1, 1, 1}));
    Run(199);
    SCOPED_TRACE(Dump());
    EXPECT_EQ(anim->CoinsCount(), 4);
    for (int i : {0, 3, 2, 1}) {
        const std::string id = std::to_string(i);
        EXPECT_EQ(FrameOf("land " + id) - FrameOf("fly " + id), 20) << "coin " << id;
    }
    EXPECT_EQ(FrameOf("end"), FrameOf("land 2"));
    EXPECT_EQ(FrameOf("land 3"), FrameOf("land 2") + 6);
    EXPECT_EQ(anim->panelCoin->localScale, (Vec3{1, 1, 1}));
    EXPECT_EQ(anim->moneyText->Text()->text, "34");
    EXPECT_EQ(endCalls, 1);
}

TEST_F(AddCoinsTest, ALongFramePassingTwoIndicatorsReleasesBothCoinsInThatFrame) {
    Start();
    Step();
    StartReward(1, 36);
    while (fill.back() > 0.82f)
        Run(1);
    ASSERT_TRUE(Sequence("out").empty());
    Run(1, 0.3f); // the bar drops by 0.225, past 0.8 and 0.6
    const int f = frame - 1;
    EXPECT_EQ(FrameOf("out 4"), f);
    EXPECT_EQ(FrameOf("out 3"), f);
    EXPECT_EQ(FrameOf("show 5"), f);
    EXPECT_EQ(FrameOf("show 4"), f);
    EXPECT_EQ(FrameOf("out 2"), -1);
    Run(300);
    SCOPED_TRACE(Dump());
    EXPECT_EQ(Sequence("land").size(), 6u);
    EXPECT_EQ(FrameOf("end"), FrameOf("land 4"));
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(anim->moneyText->Text()->text, "36");
}

TEST_F(AddCoinsTest, ABadInkFigureStillEndsTheSequence) {
    Start();
    Step();
    StartReward(std::nanf(""), 31);
    Run(120);
    EXPECT_EQ(anim->CoinsCount(), 1);
    EXPECT_EQ(endCalls, 1);
}

// The bonus count-up at 0.1 s per frame: c rises by exactly 1 per frame, starting in the call's frame.
TEST_F(AddCoinsTest, BonusCountsUpWithHalvesToEven) {
    struct Case {
        int bonus, balance;
        std::vector<std::string> shown; // after the call, then after each frame
    };
    const Case cases[] = {
        {15, 115, {"103", "105", "107", "110", "113", "115"}}, // 12.5 -> 12, 7.5 -> 8, 2.5 -> 2
        {30, 130, {"105", "110", "115", "120", "125", "130"}},
    };
    Start();
    Step(1, 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bonus);
        const size_t soundsBefore = Played().size();
        engine.Prefs().SetInt("coins", c.balance);
        anim->AddExtraMoney(c.bonus);
        std::vector<std::string> shown{anim->moneyText->Text()->text};
        for (int i = 0; i < 5; ++i) {
            Step(1, 0.1f);
            shown.push_back(anim->moneyText->Text()->text);
        }
        EXPECT_EQ(shown, c.shown);
        Step(3, 0.1f);
        EXPECT_EQ(anim->moneyText->Text()->text, std::to_string(c.balance));
        EXPECT_EQ(Played().size() - soundsBefore, 3u); // one coin sound per pulse
        EXPECT_FLOAT_EQ(anim->panelCoin->localScale.x, 1);
        EXPECT_FLOAT_EQ(anim->panelText->localScale.x, 1);
    }
}

TEST_F(AddCoinsTest, BonusAtTheGameRateRisesSteadilyToTheBalanceOverThreePulses) {
    Start();
    Step();
    engine.Prefs().SetInt("coins", 60);
    anim->AddExtraMoney(30);
    std::vector<int> shown{std::stoi(anim->moneyText->Text()->text)};
    float maxCoin = 0, maxText = 0;
    for (int i = 0; i < 45; ++i) {
        Step();
        shown.push_back(std::stoi(anim->moneyText->Text()->text));
        maxCoin = std::max(maxCoin, anim->panelCoin->localScale.x);
        maxText = std::max(maxText, anim->panelText->localScale.x);
    }
    EXPECT_EQ(shown.front(), 31); // 60 - nearest(30 x (1 - 1/36))
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 60);
    EXPECT_FLOAT_EQ(maxCoin, 1.2f);
    EXPECT_FLOAT_EQ(maxText, 1.3f);
    EXPECT_EQ(Played(), (std::vector<std::string>{"coin", "coin", "coin"}));
}

} // namespace
} // namespace sw
