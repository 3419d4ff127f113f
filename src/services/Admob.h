#pragma once
// Advertising controller: the banner during levels (lifting downPanel clear of it), an interstitial
// on every third move to the next level, and a rewarded video that pays 15 coins. Every notification
// of the kit goes to the log.

#include "platform/AdKit.h"
#include "platform/Component.h"

#include <functional>
#include <memory>
#include <string>

namespace sw {

class Element;

// One set of identifiers: application, banner unit, interstitial unit, rewarded-video unit.
struct AdIds {
    std::string appId;
    std::string bannerId;
    std::string interstitialId;
    std::string rewardId;
};

class Admob : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    Element* downPanel = nullptr; // the panel whose bottom edge is lifted above the banner
    bool isTest = true;           // true: the test identifiers
    AdIds testIds;                // the ad network's public test identifiers
    AdIds releaseIds;             // this platform's release identifiers
    AdKit* kit = nullptr;         // the app's advertising kit; without one nothing is shown
    // Told after a video has paid, with the coins already stored; the scene closes the coins
    // panel and starts the counter's count-up.
    std::function<void(int coins)> onRewardPaid;

    static constexpr int interstitialInterval = 3; // one interstitial per this many requests
    static constexpr int rewardCoins = 15;         // what a watched video pays

    // --- Operations -----------------------------------------------------------------
    void ShowBanner();         // shows the banner; downPanel's bottom offset = bannerSize
    void HideBanner();         // hides the banner; downPanel's bottom offset = 30
    void ShowInterstitialAd(); // counts the request; every third shows a loaded interstitial
    void ShowRewardAd();       // shows the video if one is loaded
    bool VideoReady() const;   // a video is loaded: ShowRewardAd would show it
    // The screen turned or was resized: a loaded banner's height is measured again for the new
    // canvas, and the lifted panel follows it while the banner is shown.
    void ScreenChanged();

    void OnFirstFrame() override;
    ~Admob() override;

    // --- Read-only state -------------------------------------------------------------
    float BannerSize() const { return bannerSize_; }         // banner height, canvas units
    int CurInterstitial() const { return curInterstitial_; } // requests since start
    bool CanGetReward() const { return canGetReward_; }
    const AdIds& Ids() const { return ids_; } // the set in use

  private:
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void SetDownPanelBottom(float bottom);

    void HandleOnAdLoaded1();
    void HandleOnAdFailedToLoad1(const std::string& message);
    void HandleOnAdLoaded2();
    void HandleOnAdFailedToLoad2(const std::string& message);
    void HandleOnAdClosed2();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const AdKit::Reward& reward);
    void HandleRewardBasedVideoClosed();
    void Log(const std::string& line);

    AdIds ids_;
    std::unique_ptr<AdKit::Banner> bannerView_;
    std::unique_ptr<AdKit::Interstitial> interstitial_;
    AdKit::RewardedVideo* rewardBasedVideo_ = nullptr; // the kit's; valid while kitAlive_ holds
    std::weak_ptr<bool> kitAlive_;
    float bannerSize_ = 0;
    bool bannerShown_ = false; // between ShowBanner and HideBanner
    int curInterstitial_ = 0;
    bool canGetReward_ = false;
};

} // namespace sw
