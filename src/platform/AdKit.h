#pragma once
// The advertising kit: house ads for the app that hosts it, shaped like a mobile ad network's client.
//   banner        a 320 x 50 strip at the bottom of the screen, scaled to the screen's width
//   interstitial  a full-screen ad with a close control
//   rewarded video a full-screen countdown with a progress bar: started, rewarded at its end, closed
//                 on the close control (early or late)
// The kit builds its views under the root (adBanner, adInterstitial, adVideo and the close control
// adClose); create it after the rest of the scene so that they lie on top of everything. What the
// ads show of the app (its name, its marks, its colours and its wording) the app hands in: the kit
// knows no app of its own. With creatives handed in, the ads sell what they show (a title, a line,
// a picture and a button's words, in turn from one show to the next) and a tap opens it; without,
// they show the app's own poster.
// Lifetime: the kit and the scene may go in either order; ads and views that outlive the kit do
// nothing.
// Loads answer after a short delay and the countdown runs on unscaled frame time, so a stopped game
// clock does not stop the ads. Every notification is a callback on the main thread, from a frame.

#include "platform/Color.h"
#include "platform/Math.h"
#include "platform/Parts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class Element;
class Engine;

class AdKit {
  public:
    enum class Mode {
        Fill, // every load succeeds
        Fail, // every load fails with an error text
        None, // loads never answer
    };
    struct AdRequest {}; // no keywords, no targeting
    struct Reward {
        std::string type;
        double amount = 0;
    };

    static constexpr float loadDelay = 0.5f;    // seconds of unscaled time before a load answers
    static constexpr float videoSeconds = 5.0f; // length of the rewarded countdown
    static constexpr float bannerWidthDp = 320; // the standard banner, in density-independent units
    static constexpr float bannerHeightDp = 50;

    class Banner {
      public:
        std::function<void()> onAdLoaded;
        std::function<void(const std::string& message)> onAdFailedToLoad;
        std::function<void()> onAdOpened;
        std::function<void()> onAdClosed;
        std::function<void()> onAdLeavingApplication;

        void LoadAd(AdRequest request);
        void Show();
        void Hide();
        float GetHeightInPixels() const; // screen pixels, once a load has answered; 0 before
        bool IsShown() const { return shown_; }
        const std::string& UnitId() const { return unitId_; }
        ~Banner();

      private:
        friend class AdKit;
        Banner(AdKit& kit, std::string unitId);
        AdKit* kit_;
        std::string unitId_;
        bool shown_ = true; // a new banner shows as soon as it has an ad
        bool loaded_ = false;
        float pendingLoad_ = -1; // seconds left before the load answers; < 0 when none
    };

    class Interstitial {
      public:
        std::function<void()> onAdLoaded;
        std::function<void(const std::string& message)> onAdFailedToLoad;
        std::function<void()> onAdOpened;
        std::function<void()> onAdClosed;
        std::function<void()> onAdLeavingApplication;

        void LoadAd(AdRequest request);
        bool IsLoaded() const { return loaded_; }
        void Show(); // does nothing unless loaded; one show per load
        bool IsShowing() const;
        const std::string& UnitId() const { return unitId_; }
        ~Interstitial();

      private:
        friend class AdKit;
        Interstitial(AdKit& kit, std::string unitId);
        AdKit* kit_;
        std::string unitId_;
        bool loaded_ = false;
        float pendingLoad_ = -1;
    };

    // One per app, owned by the kit.
    class RewardedVideo {
      public:
        std::function<void()> onAdLoaded;
        std::function<void(const std::string& message)> onAdFailedToLoad;
        std::function<void()> onAdOpened;
        std::function<void()> onAdStarted;
        std::function<void(const Reward& reward)> onAdRewarded;
        std::function<void()> onAdClosed;
        std::function<void()> onAdLeavingApplication;

        void LoadAd(AdRequest request, const std::string& unitId);
        bool IsLoaded() const { return loaded_; }
        void Show(); // does nothing unless loaded
        bool IsShowing() const { return showing_; }
        float Elapsed() const { return elapsed_; } // seconds of the countdown played

      private:
        friend class AdKit;
        explicit RewardedVideo(AdKit& kit) : kit_(&kit) {}
        AdKit* kit_;
        std::string unitId_;
        bool loaded_ = false;
        bool showing_ = false;
        bool rewarded_ = false;
        float pendingLoad_ = -1;
        float elapsed_ = 0;
    };

    // What the house ads show of the app they advertise, fixed for the kit's life.
    struct Brand {
        std::string name;               // the title of every view
        std::string iconMark;           // drawn on the banner's icon
        std::string coverMark;          // drawn on the poster's cover
        Color deep{0, 0, 0, 1};         // the backdrop's foot, and the texts on the accent and the light
        Color sky{0.3f, 0.3f, 0.3f, 1}; // the backdrop's top
        Color accent{1, 1, 1, 1};       // icon, cover, play buttons, progress bar, the video's title
        Color light{1, 1, 1, 1};        // the texts on the backdrop, the poster's card, the close control
    };
    // The house ads' wording, in the player's language (the app sets it, and again on a change).
    struct Texts {
        std::string tagline;
        std::string watchToEnd;
        std::string playNow;
        std::string mark; // says that it is an ad
        std::string done; // the countdown's last word
        bool operator==(const Texts&) const = default;
    };
    void SetTexts(const Texts& texts);

    // One house ad: what it sells, and what a tap on it opens.
    struct Creative {
        std::string title;          // its name (a pack's, a feature's)
        std::string line;           // one line about it
        std::string action;         // the button's words ("Open the album")
        SpriteRef picture;          // its picture (a pack's tile art); null: the brand's mark
        std::function<void()> open; // called once the ad is out of the way
    };
    // The creatives the views take in turn (the banner at each show, the interstitial and the
    // video at each show); an empty list: the app's poster. Kept until the next call.
    void SetCreatives(std::vector<Creative> creatives);
    // The title of the creative a view shows ("" for the poster): "banner", "interstitial", "video".
    std::string ShownTitle(const std::string& view) const;

    // Builds the views under engine.Root() and hooks the kit onto the end of every frame.
    AdKit(Engine& engine, Mode mode, Brand brand);
    ~AdKit();
    AdKit(const AdKit&) = delete;
    AdKit& operator=(const AdKit&) = delete;

    void Initialize(const std::string& appId);
    bool IsInitialized() const { return initialized_; }
    const std::string& AppId() const { return appId_; }
    Mode GetMode() const { return mode_; }
    void SetMode(Mode mode) { mode_ = mode; }
    std::string failMessage = "No fill"; // the error text of every load in Fail mode
    std::string clickUrl;                // where a tap on an ad leads; empty: nowhere
    float bannerHeightPixels = 0;        // banner height in screen pixels; 0: 320 x 50 stretched to the width

    std::unique_ptr<Banner> CreateBanner(const std::string& unitId);
    std::unique_ptr<Interstitial> CreateInterstitial(const std::string& unitId);
    RewardedVideo& GetRewardedVideo() { return *video_; }
    // Expires when the kit is destroyed: lets holders of its objects tell whether they still exist.
    std::weak_ptr<bool> Alive() const { return alive_; }

    // The close control, for whoever drives the kit without a pointer (automation, tests).
    void Close();
    // One step of the kit: pending loads and the countdown. The kit calls it at each end of frame.
    void Update(float unscaledDt);

  private:
    void BuildViews();
    void BuildBanner(Element& root);
    void BuildInterstitial(Element& root);
    void BuildVideo(Element& root);
    void BuildClose(Element& root);
    void LayoutViews();
    float BannerPixels() const;
    void OnCloseTapped();
    void OnAdTapped();
    void OnVideoCardTapped();
    int NextCreative();   // the next creative's index in turn; -1 without creatives
    void ShowCreatives(); // the views' texts and pictures from their creatives (or the poster)
    const Creative* CreativeAt(int index) const;

    Engine* engine_;
    Mode mode_;
    Brand brand_;
    bool initialized_ = false;
    std::string appId_;
    std::vector<Banner*> banners_;
    std::vector<Interstitial*> interstitials_;
    Interstitial* showingInterstitial_ = nullptr;
    std::unique_ptr<RewardedVideo> video_;
    std::shared_ptr<bool> alive_; // the end-of-frame hook outlives the kit; it checks this first

    Element* bannerView_ = nullptr;
    Element* interstitialView_ = nullptr;
    Element* videoView_ = nullptr;
    Element* interstitialBody_ = nullptr; // the full-screen views' contents, kept to the safe area
    Element* videoBody_ = nullptr;
    Element* videoBar_ = nullptr;   // progress bar fill (image fill amount)
    Element* videoCount_ = nullptr; // seconds left
    Element* closeView_ = nullptr;
    Texts texts_;
    // The labels that show texts_: tagline (banner, interstitial), watch, play (banner, interstitial), mark.
    std::vector<Element*> taglineLabels_, watchLabels_, playLabels_, markLabels_;
    Element* posterTaglineLabel_ = nullptr; // the interstitial's: one sentence a line
    std::vector<Creative> creatives_;
    int turn_ = 0;                                                             // the next creative to show
    int bannerCreative_ = -1, interstitialCreative_ = -1, videoCreative_ = -1; // shown; -1: poster
    Element *bannerTitle_ = nullptr, *bannerTag_ = nullptr, *bannerIcon_ = nullptr,
            *bannerIconText_ = nullptr;
    Element *posterTitle_ = nullptr, *posterCover_ = nullptr, *posterCoverText_ = nullptr;
    Element *bannerPlay_ = nullptr, *posterPlay_ = nullptr;
    Element *videoTitle_ = nullptr, *videoCard_ = nullptr, *videoPicture_ = nullptr,
            *videoCardText_ = nullptr;
};

} // namespace sw
