// The house-ad kit: load timing on unscaled time, the three answer modes, what each format shows and
// reports, that what it shows of the app is what the app handed in, and that the views lie over the
// game and take its taps while shown.

#include "platform/AdKit.h"

#include "support/EngineFixture.h"

namespace sw {
namespace {

// An app of the test's own: every colour and mark differs, so a view showing the wrong one is caught.
AdKit::Brand TestBrand() {
    AdKit::Brand b;
    b.name = "Puddle";
    b.iconMark = "P";
    b.coverMark = "!";
    b.deep = {0.1f, 0.2f, 0.3f, 1};
    b.sky = {0.4f, 0.5f, 0.6f, 1};
    b.accent = {0.9f, 0.6f, 0.1f, 1};
    b.light = {0.95f, 0.9f, 0.85f, 1};
    return b;
}

// Puts a button over the whole screen to play the game, then a kit in Fill mode on top. gameTaps
// counts the taps that get past the ads, and events collects the callbacks in the order they
// arrive.
class AdKitTest : public test::EngineFixture {
  protected:
    AdKitTest() {
        game = &Root().AddChild("game");
        game->Stretch();
        game->AddButton().onClick = [this] { ++gameTaps; };
        game->AddImage();
        // The kit is made before Start(). It builds its views at once and keeps them hidden, so
        // the tests can look them up by name before any ad is loaded.
        kit = std::make_unique<AdKit>(engine, AdKit::Mode::Fill, TestBrand());
        Start();
        Step();
    }
    ~AdKitTest() override {
        // The scene goes first, as in the app.
    }
    // Seconds of unscaled frames.
    void Run(float seconds) { Step(static_cast<int>(std::ceil(seconds * 60)) + 1); }
    // Asks for the whole chain of parents and not just the element's own switch. Find() is used
    // without a null check, so the name must be that of an existing view.
    bool Shown(const char* name) { return engine.Find(name)->ActiveInHierarchy(); }

    Element* game = nullptr;
    int gameTaps = 0;
    std::unique_ptr<AdKit> kit;
    std::vector<std::string> events;
};

TEST_F(AdKitTest, BannerLoadsOnUnscaledTimeAndShowsOnlyWhenAskedAndLoaded) {
    auto banner = kit->CreateBanner("unit/banner");
    banner->onAdLoaded = [&] { events.push_back("loaded"); };
    banner->LoadAd({});
    // A banner comes into view by itself once loaded, unless it has been hidden. Calling Hide()
    // while the load is still running has to be remembered until the load ends.
    banner->Hide();
    engine.GetClock().timeScale = 0; // a stopped game clock does not hold the ads back
    // Half the delay must bring no answer yet. The full delay that follows takes the total well
    // past it.
    Run(AdKit::loadDelay * 0.5f);
    EXPECT_TRUE(events.empty());
    // The height stays 0 until an ad is loaded. After that it is the real height even while the
    // banner is hidden, as checked below.
    EXPECT_EQ(banner->GetHeightInPixels(), 0);
    Run(AdKit::loadDelay);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_FALSE(Shown("adBanner"));
    // 320 x 50 stretched over 1080 pixels.
    EXPECT_FLOAT_EQ(banner->GetHeightInPixels(), 50 * 1080 / 320.0f);
    // The Step() after Show() gives the engine a frame to lay the banner out before its rectangle
    // is measured.
    banner->Show();
    Step();
    EXPECT_TRUE(Shown("adBanner"));
    Rect r = engine.ScreenRect(*engine.Find("adBanner"));
    EXPECT_NEAR(r.y, 0, 0.5f);
    EXPECT_NEAR(r.width, 1080, 0.5f);
    EXPECT_NEAR(r.height, 168.75f, 0.5f);
    banner->Hide();
    Step();
    EXPECT_FALSE(Shown("adBanner"));
}

TEST_F(AdKitTest, FailModeFailsEveryLoadAndNoneModeNeverAnswers) {
    // The mode is read for loads made after the call, including those of ad objects that already
    // exist, as the switch to None further down shows.
    kit->SetMode(AdKit::Mode::Fail);
    kit->failMessage = "No fill";
    auto banner = kit->CreateBanner("b");
    auto inter = kit->CreateInterstitial("i");
    std::vector<std::string> failures;
    banner->onAdFailedToLoad = [&](const std::string& m) { failures.push_back("banner " + m); };
    inter->onAdFailedToLoad = [&](const std::string& m) { failures.push_back("inter " + m); };
    kit->GetRewardedVideo().onAdFailedToLoad = [&](const std::string& m) {
        failures.push_back("video " + m);
    };
    // One handler goes to all three formats. A single "loaded" in the list would spoil the
    // comparison below, so this also proves that no load succeeds.
    banner->onAdLoaded = inter->onAdLoaded =
        kit->GetRewardedVideo().onAdLoaded = [&] { failures.push_back("loaded"); };
    banner->LoadAd({});
    inter->LoadAd({});
    kit->GetRewardedVideo().LoadAd({}, "v");
    Run(AdKit::loadDelay);
    EXPECT_EQ(failures, (std::vector<std::string>{"banner No fill", "inter No fill", "video No fill"}));
    EXPECT_FALSE(inter->IsLoaded());

    failures.clear();
    kit->SetMode(AdKit::Mode::None);
    banner->LoadAd({});
    inter->LoadAd({});
    kit->GetRewardedVideo().LoadAd({}, "v");
    // A full minute, far longer than the load delay, so a late answer would be noticed as well.
    Run(60);
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(kit->GetRewardedVideo().IsLoaded());
}

TEST_F(AdKitTest, InterstitialCoversTheGameUntilClosedAndShowsOncePerLoad) {
    auto inter = kit->CreateInterstitial("i");
    inter->onAdOpened = [&] { events.push_back("opened"); };
    inter->onAdClosed = [&] { events.push_back("closed"); };
    inter->Show(); // not loaded: nothing
    Step();
    EXPECT_FALSE(Shown("adInterstitial"));
    inter->LoadAd({});
    Run(AdKit::loadDelay);
    ASSERT_TRUE(inter->IsLoaded());
    inter->Show();
    Step();
    EXPECT_TRUE(Shown("adInterstitial"));
    EXPECT_TRUE(Shown("adClose"));
    // Showing uses the load up at once, not when the ad is closed, so a second Show() needs
    // another LoadAd().
    EXPECT_FALSE(inter->IsLoaded());
    EXPECT_EQ(Tap(*game), "adInterstitial"); // the game underneath does not get the tap
    EXPECT_EQ(gameTaps, 0);
    // The close button is an element with a name of its own, so the tap reports "adClose" and not
    // the view behind it.
    EXPECT_EQ(Tap(*engine.Find("adClose")), "adClose");
    EXPECT_FALSE(Shown("adInterstitial"));
    EXPECT_FALSE(Shown("adClose"));
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed"}));
    inter->Show(); // used up
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(Tap(*game), "game");
}

TEST_F(AdKitTest, ReleasingTheInterstitialFromItsCloseHandlerIsSafe) {
    auto inter = kit->CreateInterstitial("i");
    // The assignment releases the ad whose handler is still running, and the line after it still
    // reads the lambda's captures. The kit therefore has to keep the handler alive until it
    // returns and must not touch the old ad afterwards.
    inter->onAdClosed = [&] {
        inter = kit->CreateInterstitial("i"); // the controller replaces it right here
        inter->LoadAd({});
    };
    inter->LoadAd({});
    Run(AdKit::loadDelay);
    inter->Show();
    // Close() does what a tap on the close button does. The replacement ad asked for its load
    // inside this call and is ready one delay later, loaded but not shown.
    kit->Close();
    Run(AdKit::loadDelay);
    EXPECT_TRUE(inter->IsLoaded());
    EXPECT_FALSE(Shown("adInterstitial"));
}

TEST_F(AdKitTest, VideoCountsDownRewardsAtItsEndAndEarlyCloseRewardsNothing) {
    auto& video = kit->GetRewardedVideo();
    video.onAdOpened = [&] { events.push_back("opened"); };
    video.onAdStarted = [&] { events.push_back("started"); };
    video.onAdRewarded = [&](const AdKit::Reward&) { events.push_back("rewarded"); };
    video.onAdClosed = [&] { events.push_back("closed"); };
    // Show() without a load reports nothing at all, not even a close.
    video.Show(); // nothing loaded
    EXPECT_TRUE(events.empty());

    // Watched to the end, with the game clock stopped all the while.
    video.LoadAd({}, "v");
    engine.GetClock().timeScale = 0;
    Run(AdKit::loadDelay);
    video.Show();
    Step();
    EXPECT_TRUE(Shown("adVideo"));
    EXPECT_TRUE(Shown("adClose"));
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "started"}));
    Run(AdKit::videoSeconds / 2);
    const float half = engine.Find("adVideoBar")->Image()->fillAmount;
    // The bar is somewhat past one half, because the frames since Show() and the rounding up in
    // Run() count too. The limits are wide for that reason.
    EXPECT_GT(half, 0.4f);
    EXPECT_LT(half, 0.7f);
    EXPECT_EQ(events.size(), 2u);
    Run(AdKit::videoSeconds);
    EXPECT_FLOAT_EQ(engine.Find("adVideoBar")->Image()->fillAmount, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "started", "rewarded"}));
    Run(AdKit::videoSeconds); // staying on does not reward again
    // Closing after the end adds "closed" alone; the reward came when the time ran out and did not
    // wait for the close.
    Tap(*engine.Find("adClose"));
    EXPECT_FALSE(Shown("adVideo"));
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "started", "rewarded", "closed"}));
    EXPECT_FALSE(video.IsLoaded()); // the next one needs a load

    // Closed early.
    events.clear();
    // GetRewardedVideo() hands out the same object each time, so the handlers set at the top still
    // record here.
    video.LoadAd({}, "v");
    Run(AdKit::loadDelay);
    video.Show();
    // Stops about a second short of the end. Running on for a full length after the close proves
    // that the countdown has stopped and no reward follows late.
    Run(AdKit::videoSeconds - 1);
    kit->Close();
    Run(AdKit::videoSeconds);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "started", "closed"}));
}

TEST_F(AdKitTest, TheViewsShowTheAppsNameMarksColoursAndWordingAsHandedIn) {
    const AdKit::Brand b = TestBrand();
    // These helpers read the hidden views, which works because the kit creates them up front with
    // the brand already applied.
    auto text = [&](const char* name) { return engine.Find(name)->Text()->text; };
    auto textColor = [&](const char* name) { return engine.Find(name)->Text()->color; };
    auto image = [&](const char* name) { return engine.Find(name)->Image(); };
    for (const char* title : {"adBannerTitle", "adInterstitialTitle", "adVideoTitle"})
        EXPECT_EQ(text(title), "Puddle") << title;
    EXPECT_EQ(text("adBannerIconText"), "P");
    EXPECT_EQ(text("adInterstitialCoverText"), "!");
    // The three full views share one background, a gradient with the deep colour as its base and
    // the sky colour at the top.
    for (const char* view : {"adBanner", "adInterstitial", "adVideo"}) {
        EXPECT_EQ(image(view)->color, b.deep) << view;
        EXPECT_EQ(image(view)->gradientTop, b.sky) << view;
    }
    EXPECT_EQ(image("adBannerIcon")->color, b.accent);
    EXPECT_EQ(image("adInterstitialPlay")->color, b.accent);
    EXPECT_EQ(image("adVideoBar")->color, b.accent);
    EXPECT_EQ(image("adInterstitialCard")->color, b.light);
    EXPECT_EQ(textColor("adBannerTitle"), b.light);
    EXPECT_EQ(textColor("adVideoTitle"), b.accent);
    EXPECT_EQ(textColor("adBannerPlayText"), b.deep);
    EXPECT_EQ(textColor("adCloseText"), b.deep);

    // The wording comes later and changes with the player's language; the poster sets its tagline a
    // sentence a line.
    EXPECT_EQ(text("adBannerText"), "");
    // The fields go by position: tagline, video text, play button, ad mark and the text shown when
    // the video is over.
    AdKit::Texts t{"Jump in. Stay dry.", "Watch it all", "Go", "Advert", "Over"};
    // The new wording shows without a frame in between. The banner keeps the tagline on one line,
    // while the poster breaks it after the first full stop.
    kit->SetTexts(t);
    EXPECT_EQ(text("adBannerText"), "Jump in. Stay dry.");
    EXPECT_EQ(text("adInterstitialText"), "Jump in.\nStay dry.");
    EXPECT_EQ(text("adVideoText"), "Watch it all");
    EXPECT_EQ(text("adBannerPlayText"), "Go");
    EXPECT_EQ(text("adInterstitialPlayText"), "Go");
    EXPECT_EQ(text("adInterstitialMark"), "Advert");
    kit->GetRewardedVideo().LoadAd({}, "v");
    Run(AdKit::loadDelay);
    kit->GetRewardedVideo().Show();
    // The extra tenth of a second makes sure the countdown has passed its end, where the counter
    // changes to the closing word.
    Run(AdKit::videoSeconds + 0.1f);
    EXPECT_EQ(text("adVideoCount"), "Over");
}

TEST_F(AdKitTest, TappingAShownBannerLeadsOutOfTheApp) {
    kit->clickUrl = "https://example.org/scratchword";
    // There is no Show() here: a banner that was not hidden is on screen as soon as it is loaded,
    // and so can be tapped.
    auto banner = kit->CreateBanner("b");
    banner->onAdOpened = [&] { events.push_back("opened"); };
    banner->onAdLeavingApplication = [&] { events.push_back("leaving"); };
    banner->LoadAd({});
    Run(AdKit::loadDelay);
    EXPECT_EQ(Tap(*engine.Find("adBanner")), "adBanner");
    // The order is part of the check: the ad reports that it was opened before it reports leaving
    // the app.
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "leaving"}));
    EXPECT_EQ(backend.openedUrls, std::vector<std::string>{"https://example.org/scratchword"});
}

TEST_F(AdKitTest, AdsOutlivingTheKitDoNothing) {
    auto banner = kit->CreateBanner("b");
    auto inter = kit->CreateInterstitial("i");
    inter->LoadAd({});
    Run(AdKit::loadDelay);
    // The ad objects are still held by the test, and one of them is loaded. From here on their
    // calls must notice that the kit is gone instead of reaching into it.
    kit.reset();
    Step(); // its end-of-frame hook stays behind, harmless
    banner->Show();
    banner->LoadAd({});
    inter->Show();
    // This ad was loaded before the kit went away, so it is the missing kit that keeps it from
    // showing.
    EXPECT_FALSE(inter->IsShowing());
    EXPECT_EQ(banner->GetHeightInPixels(), 0);
    Tap(*engine.Find("adClose")); // its views remain, inert
}

} // namespace
} // namespace sw
