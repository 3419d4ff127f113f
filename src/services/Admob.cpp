/*
 * Connects the kit's three ad formats to the game: a banner that lifts a panel, an interstitial
 * shown by a count of calls, and a rewarded video that ends in coins. OnFirstFrame picks the
 * identifiers, starts the kit and requests one ad of each format; the show methods then work on
 * what has loaded. Banner and interstitial are owned here, while the video object is borrowed from
 * the kit and guarded by kitAlive_. Payment passes through canGetReward_, which the reward event
 * sets and the close event consumes.
 */
#include "services/Admob.h"

#include "platform/Element.h"
#include "platform/Engine.h"
#include "state/Coins.h"
#include "state/PrefKeys.h"

namespace sw {

void Admob::OnFirstFrame() {
    // Chosen before the kit check, so Ids() reports the set in use even without a kit.
    ids_ = isTest ? testIds : releaseIds;
    if (!kit) return;
    kit->Initialize(ids_.appId);
    RequestBanner();
    RequestInterstitial();
    rewardBasedVideo_ = &kit->GetRewardedVideo();
    // Tracks the kit's lifetime without extending it: once this no longer locks, the raw
    // rewardBasedVideo_ pointer must not be followed.
    kitAlive_ = kit->Alive();
    auto& v = *rewardBasedVideo_;
    v.onAdLoaded = [this] { Log("HandleRewardBasedVideoLoaded event received"); };
    v.onAdFailedToLoad = [this](const std::string& m) {
        Log("HandleRewardBasedVideoFailedToLoad event received with message: " + m);
    };
    v.onAdOpened = [this] { Log("HandleRewardBasedVideoOpened event received"); };
    v.onAdStarted = [this] { HandleRewardBasedVideoStarted(); };
    v.onAdRewarded = [this](const AdKit::Reward& r) { HandleRewardBasedVideoRewarded(r); };
    v.onAdClosed = [this] { HandleRewardBasedVideoClosed(); };
    v.onAdLeavingApplication = [this] { Log("HandleRewardBasedVideoLeftApplication event received"); };
    // Requested last, with the handlers already in place, so no event of this load goes unheard.
    RequestRewardBasedVideo();
}

Admob::~Admob() {
    // The kit's video object may outlive this controller; it must not call into it afterwards.
    if (rewardBasedVideo_ && kitAlive_.lock()) {
        auto& v = *rewardBasedVideo_;
        v.onAdLoaded = nullptr;
        v.onAdFailedToLoad = nullptr;
        v.onAdOpened = nullptr;
        v.onAdStarted = nullptr;
        v.onAdRewarded = nullptr;
        v.onAdClosed = nullptr;
        v.onAdLeavingApplication = nullptr;
    }
}

void Admob::RequestBanner() {
    bannerView_ = kit->CreateBanner(ids_.bannerId);
    auto& b = *bannerView_;
    b.onAdLoaded = [this] { HandleOnAdLoaded1(); };
    b.onAdFailedToLoad = [this](const std::string& m) { HandleOnAdFailedToLoad1(m); };
    b.onAdOpened = [this] { Log("HandleAdOpened1 event received"); };
    b.onAdClosed = [this] { Log("HandleAdClosed1 event received"); };
    b.onAdLeavingApplication = [this] { Log("HandleAdLeavingApplication1 event received"); };
    b.LoadAd(AdKit::AdRequest{});
    b.Hide();
}

void Admob::RequestInterstitial() {
    // The new one replaces (and releases) the closed one.
    interstitial_ = kit->CreateInterstitial(ids_.interstitialId);
    auto& i = *interstitial_;
    i.onAdLoaded = [this] { HandleOnAdLoaded2(); };
    i.onAdFailedToLoad = [this](const std::string& m) { HandleOnAdFailedToLoad2(m); };
    i.onAdOpened = [this] { Log("HandleAdOpened2 event received"); };
    i.onAdClosed = [this] { HandleOnAdClosed2(); };
    i.onAdLeavingApplication = [this] { Log("HandleAdLeavingApplication2 event received"); };
    i.LoadAd(AdKit::AdRequest{});
}

void Admob::RequestRewardBasedVideo() {
    // Needs rewardBasedVideo_ to be set: the callers are OnFirstFrame, after the assignment, and
    // the video's own close handler.
    rewardBasedVideo_->LoadAd(AdKit::AdRequest{}, ids_.rewardId);
}

void Admob::ShowBanner() {
    if (bannerView_) bannerView_->Show();
    bannerShown_ = true;
    // Until a banner has loaded bannerSize_ is 0, so the panel sits at offset 0; HandleOnAdLoaded1
    // sets the offset again once the height is known.
    SetDownPanelBottom(bannerSize_);
}

void Admob::HideBanner() {
    if (bannerView_) bannerView_->Hide();
    bannerShown_ = false;
    SetDownPanelBottom(30);
}

void Admob::ScreenChanged() {
    if (!bannerView_ || !(bannerSize_ > 0)) return; // no banner has loaded: nothing to measure
    const float factor = GetEngine().CanvasScaleFactor();
    // A factor of 0 or less keeps the previous size. Example: 150 pixels at a factor of 2.5 give
    // 60 canvas units.
    if (factor > 0) bannerSize_ = bannerView_->GetHeightInPixels() / factor;
    // While the banner is hidden only the stored size changes; the next ShowBanner applies it.
    if (bannerShown_) SetDownPanelBottom(bannerSize_);
}

void Admob::ShowInterstitialAd() {
    // Counts the call whether or not an ad is ready: calls 3, 6 and 9 may show one. With nothing
    // loaded at call 3, the next chance is call 6.
    ++curInterstitial_;
    if (curInterstitial_ % interstitialInterval == 0 && interstitial_ && interstitial_->IsLoaded())
        interstitial_->Show();
}

bool Admob::VideoReady() const {
    // The lifetime check comes before IsLoaded because the pointer may dangle once the kit is
    // gone.
    return rewardBasedVideo_ && kitAlive_.lock() && rewardBasedVideo_->IsLoaded();
}

void Admob::ShowRewardAd() {
    if (rewardBasedVideo_ && kitAlive_.lock() && rewardBasedVideo_->IsLoaded()) rewardBasedVideo_->Show();
}

void Admob::SetDownPanelBottom(float bottom) {
    if (downPanel) downPanel->SetOffsetMin({0, bottom});
}

void Admob::HandleOnAdLoaded1() {
    Log("HandleAdLoaded1 event received");
    // Pixels to canvas units by the canvas's own scale. On canvases that follow the width (phones) this
    // is height x 720 / width; on those that follow the height (tablets) that product would come out
    // short and the banner would cover the bottom of the panel.
    const float factor = GetEngine().CanvasScaleFactor();
    if (factor > 0) bannerSize_ = bannerView_->GetHeightInPixels() / factor;
    SetDownPanelBottom(bannerSize_);
}

void Admob::HandleOnAdFailedToLoad1(const std::string& message) {
    Log("HandleFailedToReceiveAd1 event received with message: " + message);
}

void Admob::HandleOnAdLoaded2() {
    Log("HandleAdLoaded2 event received");
}

void Admob::HandleOnAdFailedToLoad2(const std::string& message) {
    Log("HandleFailedToReceiveAd2 event received with message: " + message);
}

void Admob::HandleOnAdClosed2() {
    Log("HandleAdClosed2 event received");
    RequestInterstitial();
}

void Admob::HandleRewardBasedVideoStarted() {
    Log("HandleRewardBasedVideoStarted event received");
    // Drops a flag left from an earlier video, so closing this one pays only if its own reward
    // event arrives.
    canGetReward_ = false;
}

void Admob::HandleRewardBasedVideoRewarded(const AdKit::Reward&) {
    // The kit's amount is ignored: a video always pays rewardCoins.
    Log("HandleRewardBasedVideoRewarded + reward");
    canGetReward_ = true;
}

void Admob::HandleRewardBasedVideoClosed() {
    Log("HandleRewardBasedVideoClosed event received");
    // Comes before the reward check, so the next video is requested even when this one was closed
    // unpaid.
    RequestRewardBasedVideo();
    if (!canGetReward_) return;
    // Paid once: a later close without a new reward must not pay again.
    canGetReward_ = false;
    Preferences& prefs = GetEngine().Prefs();
    Coins::Add(prefs, rewardCoins);
    if (onRewardPaid) onRewardPaid(rewardCoins);
}

void Admob::Log(const std::string& line) {
    GetEngine().GetLog().Write(line);
}

} // namespace sw
