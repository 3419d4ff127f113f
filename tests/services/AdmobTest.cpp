// The advertising controller driving the real house-ad kit: start-up, the log lines, banner height
// and panel offsets, the interstitial cadence and the rewarded video's payment.

#include "services/Admob.h"

#include "support/EngineFixture.h"

#include <cmath>

namespace sw {
namespace {

class AdmobTest : public test::EngineFixture {
  protected:
    explicit AdmobTest(ScreenInfo screen = ScreenInfo{1080, 1920, {0, 0, 1080, 1920}})
        : test::EngineFixture(screen) {}

    // Builds the scene: downPanel, and the controller on the level object; runs the first frame.
    void Build(AdKit::Mode mode, bool isTest = true) {
        downPanel = &Root().AddChild("downPanel");
        downPanel->Stretch();
        Element& level = Root().AddChild("level");
        admob = &level.AddComponent<Admob>();
        kit = std::make_unique<AdKit>(engine, mode, AdKit::Brand{});
        admob->kit = kit.get();
        admob->downPanel = downPanel;
        admob->isTest = isTest;
        admob->testIds = {"ca-app-pub-3940256099942544~3347511713", "ca-app-pub-3940256099942544/6300978111",
                          "ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917"};
        admob->releaseIds = {"ca-app-pub-1~2", "ca-app-pub-1/3", "ca-app-pub-1/4", "ca-app-pub-1/5"};
        admob->onRewardPaid = [this](int coins) { paid.push_back(coins); };
        Start();
        Step();
    }
    void Run(float seconds) { Step(static_cast<int>(std::ceil(seconds * 60)) + 1); }
    void LoadAll() { Run(AdKit::loadDelay); }
    std::vector<std::string> NewLines() { return engine.GetLog().TakeNew(); }
    // Watches the current video: to its reward (or only partly), then closes it.
    void Watch(bool toTheEnd) {
        admob->ShowRewardAd();
        Run(toTheEnd ? AdKit::videoSeconds : AdKit::videoSeconds / 2);
        kit->Close();
        Step();
    }

    Element* downPanel = nullptr;
    Admob* admob = nullptr;
    std::unique_ptr<AdKit> kit;
    std::vector<int> paid;
};

TEST_F(AdmobTest, StartUpPicksTheIdentifierSetAndLoadsOneOfEachFormat) {
    Build(AdKit::Mode::Fill);
    EXPECT_EQ(kit->AppId(), "ca-app-pub-3940256099942544~3347511713");
    EXPECT_EQ(admob->Ids().rewardId, "ca-app-pub-3940256099942544/5224354917");
    LoadAll();
    // The lines ending in 1 are the banner's and those in 2 the interstitial's. One line of each
    // kind shows that each format was loaded once.
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{"HandleAdLoaded1 event received", "HandleAdLoaded2 event received",
                                        "HandleRewardBasedVideoLoaded event received"}));
    EXPECT_FALSE(engine.Find("adBanner")->ActiveInHierarchy()); // loaded hidden
}

TEST_F(AdmobTest, ReleaseBuildUsesTheReleaseSet) {
    Build(AdKit::Mode::Fill, /*isTest=*/false);
    EXPECT_EQ(kit->AppId(), "ca-app-pub-1~2");
    EXPECT_EQ(admob->Ids().bannerId, "ca-app-pub-1/3");
    EXPECT_EQ(admob->Ids().interstitialId, "ca-app-pub-1/4");
}

TEST_F(AdmobTest, FailedLoadsLogTheKitsMessageAndAreNotRetried) {
    Build(AdKit::Mode::Fail);
    // Set after the first frame but still in time, since no load has finished yet.
    kit->failMessage = "Request Error: No ad to show.";
    // Far longer than a load takes, so a retry would add lines to the three expected.
    Run(30);
    EXPECT_EQ(
        NewLines(),
        (std::vector<std::string>{
            "HandleFailedToReceiveAd1 event received with message: Request Error: No ad to show.",
            "HandleFailedToReceiveAd2 event received with message: Request Error: No ad to show.",
            "HandleRewardBasedVideoFailedToLoad event received with message: Request Error: No ad to show.",
        }));
    for (int i = 0; i < 6; ++i)
        admob->ShowInterstitialAd();
    admob->ShowRewardAd();
    Step();
    EXPECT_FALSE(engine.Find("adInterstitial")->ActiveInHierarchy());
    EXPECT_FALSE(engine.Find("adVideo")->ActiveInHierarchy());
    // Asking for ads that failed to load must neither show nor log anything, even though six
    // requests include two turns of the interstitial.
    EXPECT_TRUE(NewLines().empty());
}

// On a tablet the canvas follows the height; the lift must still clear the whole banner.
class AdmobTabletTest : public AdmobTest {
  protected:
    AdmobTabletTest() : AdmobTest(ScreenInfo{1536, 2048, {0, 0, 1536, 2048}}) {}
};

TEST_F(AdmobTabletTest, BannerLiftCoversTheBannerOnACanvasThatFollowsTheHeight) {
    // With match at 1 the canvas scale comes from the height, 1.6 here. Working from the width
    // instead would give 240 x 720 / 1536 = 112.5, and the panel would still overlap the banner.
    Root().CanvasScaler()->match = 1;
    Build(AdKit::Mode::Fill);
    kit->bannerHeightPixels = 240;
    LoadAll();
    EXPECT_FLOAT_EQ(admob->BannerSize(), 150); // 240 px at 1.6 px per canvas unit
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 150}));
}

TEST_F(AdmobTest, BannerHeightInCanvasUnitsLiftsThePanelEvenWhileHidden) {
    Build(AdKit::Mode::Fill);
    kit->bannerHeightPixels = 150;
    LoadAll();
    EXPECT_FLOAT_EQ(admob->BannerSize(), 100); // 150 x 720 / 1080
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 100}));
    admob->HideBanner();
    // Hiding does not put the panel back at 0 but leaves a fixed margin of 30.
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 30}));
    admob->ShowBanner();
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 100}));
    // The panel moves within the call itself, while the banner's own element is checked only after
    // a frame.
    Step();
    EXPECT_TRUE(engine.Find("adBanner")->ActiveInHierarchy());
    admob->HideBanner();
    Step();
    EXPECT_FALSE(engine.Find("adBanner")->ActiveInHierarchy());
}

TEST_F(AdmobTest, ShowBannerBeforeTheFirstLoadLeavesNoGapHideAlwaysLeavesThirty) {
    // With no banner loaded the height is 0, so showing one lifts the panel by nothing.
    Build(AdKit::Mode::None);
    admob->ShowBanner();
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 0}));
    admob->HideBanner();
    EXPECT_EQ(downPanel->OffsetMin(), (Vec2{0, 30}));
}

TEST_F(AdmobTest, EveryThirdRequestShowsALoadedInterstitial) {
    Build(AdKit::Mode::Fill);
    LoadAll();
    std::vector<int> shownAt;
    for (int call = 1; call <= 9; ++call) {
        admob->ShowInterstitialAd();
        Step();
        if (engine.Find("adInterstitial")->ActiveInHierarchy()) {
            shownAt.push_back(call);
            // Closing starts the next load. Without the wait after it, the following turn could
            // find nothing ready.
            kit->Close();
            LoadAll(); // the renewed one loads
        }
    }
    EXPECT_EQ(shownAt, (std::vector<int>{3, 6, 9}));
    // The counter goes on after an ad is shown; it is not set back to 0, and the turns are its
    // multiples of three.
    EXPECT_EQ(admob->CurInterstitial(), 9);
    auto lines = NewLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "HandleAdOpened2 event received"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "HandleAdClosed2 event received"), 3);
    // One load at start-up and one after each of the three closes.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "HandleAdLoaded2 event received"), 1 + 3);
}

TEST_F(AdmobTest, AMissedTurnIsNotMadeUp) {
    Build(AdKit::Mode::Fill);
    std::vector<int> shownAt;
    auto call = [&](int n) {
        admob->ShowInterstitialAd();
        Step();
        if (engine.Find("adInterstitial")->ActiveInHierarchy()) {
            shownAt.push_back(n);
            kit->Close();
        }
    };
    // These calls take only one frame each, so the third comes before the load delay is over.
    for (int n = 1; n <= 3; ++n)
        call(n); // nothing loaded yet at the third turn
    LoadAll();
    for (int n = 4; n <= 6; ++n)
        call(n);
    // Calls 4 and 5 have an ad ready but are not turns, so the one missed at 3 waits until 6.
    EXPECT_EQ(shownAt, std::vector<int>{6});
}

TEST_F(AdmobTest, AWatchedVideoPaysFifteenOnceAndAnUnfinishedOnePaysNothing) {
    Build(AdKit::Mode::Fill);
    engine.Prefs().SetInt("coins", 20);
    admob->ShowRewardAd(); // nothing loaded yet: nothing happens
    Step();
    EXPECT_FALSE(engine.Find("adVideo")->ActiveInHierarchy());
    LoadAll();
    // Throws away the lines from loading, so the check below sees only those of the video.
    NewLines();

    Watch(true);
    // 20 saved coins plus the reward of 15.
    EXPECT_EQ(engine.Prefs().GetInt("coins"), 35);
    EXPECT_EQ(paid, std::vector<int>{15});
    EXPECT_FALSE(admob->CanGetReward()); // paid, so cleared
    EXPECT_EQ(NewLines(), (std::vector<std::string>{
                              "HandleRewardBasedVideoOpened event received",
                              "HandleRewardBasedVideoStarted event received",
                              "HandleRewardBasedVideoRewarded + reward",
                              "HandleRewardBasedVideoClosed event received",
                          }));

    LoadAll(); // reloaded after the close
    Watch(false);
    // The second video was closed halfway, so the total stays at 35 and no payment is added to the
    // list.
    EXPECT_EQ(engine.Prefs().GetInt("coins"), 35);
    EXPECT_EQ(paid, std::vector<int>{15});
}

TEST_F(AdmobTest, APaidRewardIsNotPaidAgainByALaterClose) {
    // The kit reports a close without a start in between (a video that failed to play): the reward
    // already paid must not be paid twice.
    Build(AdKit::Mode::Fill);
    LoadAll();
    Watch(true);
    ASSERT_EQ(paid, std::vector<int>{15});
    // Calls the close handler directly, with no new video opened. It must find the reward already
    // cleared by the first payment.
    kit->GetRewardedVideo().onAdClosed();
    EXPECT_EQ(paid, std::vector<int>{15});
    // The test sets no coins beforehand, so 15 is exactly one reward; a second would make it 30.
    EXPECT_EQ(engine.Prefs().GetInt("coins"), 15);
}

} // namespace
} // namespace sw
