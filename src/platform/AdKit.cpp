/*
 * Plays the part of an ad service inside the app: a load request is a timer that ends in a filled
 * or a failed answer, and ads are drawn with the engine's own elements from the given creatives
 * or, without any, from the brand's name and texts. Banner, Interstitial and RewardedVideo hold
 * flags and timers; Update runs at the end of a frame, counts the timers down, calls the game's
 * callbacks and pays the video's reward. Show, Close and the tap handlers change the same flags;
 * LayoutViews then turns them into what is visible, while ShowCreatives fills in the content.
 * Callbacks may create or release ads, so state is settled before they run.
 */
#include "platform/AdKit.h"

#include "platform/Element.h"
#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sw {

namespace {

// The poster's tagline a sentence a line, so that no short last word is left alone on one.
std::string SentencesOnLines(std::string text) {
    // Only the space after a full stop is replaced, so the length stays the same: "Find words.
    // Relax." becomes "Find words.", line feed, "Relax.". A full stop at the very end has no space
    // after it and adds no empty line.
    for (size_t at = text.find(". "); at != std::string::npos; at = text.find(". ", at + 2))
        text[at + 1] = '\n';
    return text;
}

// With a zero sizeDelta the label fills exactly the area between its anchors, which are fractions
// of the parent, so it follows the parent's size without further layout.
Element& AddLabel(Element& parent, const std::string& name, const std::string& text, float size, Color color,
                  Vec2 anchorMin, Vec2 anchorMax) {
    Element& e = parent.AddChild(name);
    e.SetAnchors(anchorMin, anchorMax);
    e.sizeDelta = {0, 0};
    TextPart& t = e.AddText();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    return e;
}

// Calls a copy of the callback: the handler may destroy the ad that holds the original.
template <class F, class... Args> void Notify(const F& f, Args&&... args) {
    if (!f) return;
    F copy = f;
    copy(std::forward<Args>(args)...);
}

} // namespace

// --- Banner -----------------------------------------------------------------------------

AdKit::Banner::Banner(AdKit& kit, std::string unitId) : kit_(&kit), unitId_(std::move(unitId)) {}

// The kit keeps a plain pointer to the banner, so it must leave the list before LayoutViews reads
// the list again. If it was the last visible banner, the strip disappears here.
AdKit::Banner::~Banner() {
    if (!kit_) return;
    auto& list = kit_->banners_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    kit_->LayoutViews();
}

// A pendingLoad_ of -1 means that no request is running, so in Mode::None neither callback ever
// comes. A second call before the answer starts the delay afresh.
void AdKit::Banner::LoadAd(AdRequest) {
    if (!kit_) return; // the kit is gone
    // A loaded banner keeps showing its ad while the next one loads.
    pendingLoad_ = kit_->mode_ == Mode::None ? -1 : loadDelay;
}

// May be called before the ad is loaded: the strip appears once both shown_ and loaded_ are set.
// All banners share one strip and one creative, so this call changes the ad for the others too.
void AdKit::Banner::Show() {
    if (!kit_) return; // the kit is gone
    kit_->bannerCreative_ = kit_->NextCreative();
    kit_->ShowCreatives();
    shown_ = true;
    kit_->LayoutViews();
}

// Leaves loaded_ alone, so a later Show brings the strip back at once without a new load.
void AdKit::Banner::Hide() {
    if (!kit_) return; // the kit is gone
    shown_ = false;
    kit_->LayoutViews();
}

// Depends on loading, not on visibility: a loaded but hidden banner still reports its height.
float AdKit::Banner::GetHeightInPixels() const {
    return loaded_ && kit_ ? kit_->BannerPixels() : 0;
}

// --- Interstitial -----------------------------------------------------------------------

AdKit::Interstitial::Interstitial(AdKit& kit, std::string unitId) : kit_(&kit), unitId_(std::move(unitId)) {}

// An interstitial destroyed while on screen takes its view down without onAdClosed. Clearing
// showingInterstitial_ keeps Close and OnAdTapped from using the dead object.
AdKit::Interstitial::~Interstitial() {
    if (!kit_) return;
    auto& list = kit_->interstitials_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (kit_->showingInterstitial_ == this) {
        kit_->showingInterstitial_ = nullptr;
        kit_->LayoutViews();
    }
}

// Unlike a banner, it gives up an ad that is already loaded, so Show does nothing until the new
// answer arrives.
void AdKit::Interstitial::LoadAd(AdRequest) {
    if (!kit_) return; // the kit is gone
    loaded_ = false;
    pendingLoad_ = kit_->mode_ == Mode::None ? -1 : loadDelay;
}

void AdKit::Interstitial::Show() {
    // Only one full-screen ad may be up at a time. A refused call is silent and keeps loaded_, so
    // the ad can still be shown later.
    if (!kit_ || !loaded_ || kit_->showingInterstitial_ || kit_->video_->showing_) return;
    loaded_ = false; // one show per load
    kit_->showingInterstitial_ = this;
    kit_->interstitialCreative_ = kit_->NextCreative();
    kit_->ShowCreatives();
    kit_->LayoutViews();
    // Comes last because the handler may destroy this interstitial; no member may be touched after
    // it.
    Notify(onAdOpened);
}

bool AdKit::Interstitial::IsShowing() const {
    return kit_ && kit_->showingInterstitial_ == this;
}

// --- Rewarded video ---------------------------------------------------------------------

void AdKit::RewardedVideo::LoadAd(AdRequest, const std::string& unitId) {
    unitId_ = unitId;
    if (showing_) return; // the kit loads the next one once this one is closed
    loaded_ = false;
    pendingLoad_ = kit_->mode_ == Mode::None ? -1 : loadDelay;
}

void AdKit::RewardedVideo::Show() {
    // The same exclusion as for the interstitial, seen from the other side: Close relies on at
    // most one of the two being up.
    if (!loaded_ || showing_ || kit_->showingInterstitial_) return;
    loaded_ = false;
    showing_ = true;
    // Both values must be reset before LayoutViews, which draws the bar and the countdown from
    // elapsed_; a leftover rewarded_ would withhold this showing's reward.
    rewarded_ = false;
    elapsed_ = 0;
    kit_->videoCreative_ = kit_->NextCreative();
    kit_->ShowCreatives();
    kit_->LayoutViews();
    Notify(onAdOpened);
    Notify(onAdStarted);
}

// --- Kit --------------------------------------------------------------------------------

AdKit::AdKit(Engine& engine, Mode mode, Brand brand)
    : engine_(&engine), mode_(mode), brand_(std::move(brand)), video_(new RewardedVideo(*this)),
      alive_(std::make_shared<bool>(true)) {
    // Needs video_ and alive_ to exist already: the buttons take a weak pointer from alive_, and
    // the closing LayoutViews reads the video's state.
    BuildViews();
    // The engine may keep the callback longer than the kit lives. Once alive_ is gone the lock
    // fails and `this` is not touched; the buttons use the same guard.
    std::weak_ptr<bool> alive = alive_;
    engine.OnEndOfFrame([this, alive] {
        if (alive.lock()) Update(engine_->GetClock().unscaledFrameTime);
    });
}

AdKit::~AdKit() {
    // Ads the game still holds must not reach back into a dead kit.
    for (Banner* b : banners_)
        b->kit_ = nullptr;
    for (Interstitial* i : interstitials_)
        i->kit_ = nullptr;
    // Expires the weak pointers held by the frame callback and the buttons, which turns them into
    // no-ops.
    alive_.reset();
}

void AdKit::Initialize(const std::string& appId) {
    appId_ = appId;
    initialized_ = true;
}

// The caller owns the banner; the kit only notes its address, which the banner's destructor
// removes again.
std::unique_ptr<AdKit::Banner> AdKit::CreateBanner(const std::string& unitId) {
    std::unique_ptr<Banner> b(new Banner(*this, unitId));
    banners_.push_back(b.get());
    LayoutViews();
    return b;
}

std::unique_ptr<AdKit::Interstitial> AdKit::CreateInterstitial(const std::string& unitId) {
    std::unique_ptr<Interstitial> i(new Interstitial(*this, unitId));
    interstitials_.push_back(i.get());
    return i;
}

// Closes whichever full-screen ad is up and does nothing when there is none. A video closed before
// its end reports onAdClosed without onAdRewarded.
void AdKit::Close() {
    if (video_->showing_) {
        video_->showing_ = false;
        LayoutViews();
        Notify(video_->onAdClosed);
    } else if (Interstitial* shown = showingInterstitial_) {
        // Cleared before the callback, so the handler already sees the ad as closed and can show
        // another one.
        showingInterstitial_ = nullptr;
        LayoutViews();
        Notify(shown->onAdClosed); // may release the interstitial
    }
}

void AdKit::Update(float unscaledDt) {
    // A negative frame time counts as zero, so timers and the video never run backwards.
    const float dt = std::max(0.0f, unscaledDt);
    const bool fill = mode_ == Mode::Fill;
    // Returns true exactly once per request, in the frame its delay runs out. With 0.5 s pending
    // and frames of 0.2 s the rest is 0.3, 0.1, then -0.1, so the third frame answers. The reset
    // to -1 comes before the callback, so a LoadAd made inside the handler is not overwritten.
    auto answer = [&](float& pending) {
        if (pending < 0) return false;
        pending -= dt;
        if (pending > 0) return false;
        pending = -1;
        return true;
    };
    // Copies: a handler may create or release ads.
    for (Banner* b : std::vector<Banner*>(banners_)) {
        // The search must come first: an earlier handler may have destroyed b, and the search
        // compares only addresses, while answer reads the object. Banners created by a handler are
        // not in the copy and start counting in the next frame.
        if (std::find(banners_.begin(), banners_.end(), b) == banners_.end() || !answer(b->pendingLoad_))
            continue;
        if (fill) {
            b->loaded_ = true;
            // Before the callback, so a banner that was already asked to show is visible when
            // onAdLoaded runs.
            LayoutViews();
            Notify(b->onAdLoaded);
        } else {
            // loaded_ is not touched on failure, so a banner that had an ad goes on showing it.
            Notify(b->onAdFailedToLoad, failMessage);
        }
    }
    for (Interstitial* i : std::vector<Interstitial*>(interstitials_)) {
        // The same check as for banners: the pointer may be read only if it is still registered.
        if (std::find(interstitials_.begin(), interstitials_.end(), i) == interstitials_.end() ||
            !answer(i->pendingLoad_))
            continue;
        if (fill) {
            i->loaded_ = true;
            Notify(i->onAdLoaded);
        } else {
            Notify(i->onAdFailedToLoad, failMessage);
        }
    }
    RewardedVideo& v = *video_;
    if (answer(v.pendingLoad_)) {
        if (fill) {
            v.loaded_ = true;
            Notify(v.onAdLoaded);
        } else {
            Notify(v.onAdFailedToLoad, failMessage);
        }
    }
    if (v.showing_) {
        // Capped at the full length, so the bar stops at 1 and the comparison below is met
        // exactly. The video then stays up until it is closed.
        v.elapsed_ = std::min(videoSeconds, v.elapsed_ + dt);
        if (!v.rewarded_ && v.elapsed_ >= videoSeconds) {
            // Set before the callback, so the reward is paid once per showing even though this
            // branch is reached in every later frame.
            v.rewarded_ = true;
            Notify(v.onAdRewarded, Reward{"coins", 1});
        }
    }
    // Run every frame, as the countdown, the screen size and the safe area can change without any
    // call to the kit.
    LayoutViews();
}

float AdKit::BannerPixels() const {
    // A positive bannerHeightPixels overrides the computed height. Otherwise a screen 1080 pixels
    // wide gives 50 * 1080 / 320 = 168.75 pixels.
    if (bannerHeightPixels > 0) return bannerHeightPixels;
    // The standard banner is 320 x 50, stretched to the screen's width.
    return bannerHeightDp * static_cast<float>(engine_->Stage().width) / bannerWidthDp;
}

void AdKit::OnCloseTapped() {
    Close();
}

void AdKit::OnAdTapped() {
    // A tap on an ad leads to its page: the kit reports the ad opened and the app being left. A
    // house ad's page is in the app: the ad goes, then what it shows opens.
    std::function<void()> open;
    if (showingInterstitial_) {
        Interstitial* shown = showingInterstitial_;
        // Copied out before the callbacks run, because a handler may replace the creatives and
        // leave c dangling.
        if (const Creative* c = CreativeAt(interstitialCreative_)) open = c->open;
        Notify(shown->onAdLeavingApplication);
        // Only a house ad is closed; with an outside page the interstitial stays up behind it. If
        // the handler has already released the interstitial, Close finds nothing to do.
        if (open) Close();
    } else {
        // The strip belongs to all banners at once, so the first one that is shown and loaded
        // receives the events.
        for (Banner* b : std::vector<Banner*>(banners_))
            if (b->shown_ && b->loaded_) {
                if (const Creative* c = CreativeAt(bannerCreative_)) open = c->open;
                Notify(b->onAdOpened);
                Notify(b->onAdLeavingApplication);
                break;
            }
    }
    // The ad's own page wins over clickUrl. With neither, the callbacks have still been made but
    // nothing opens.
    if (open)
        open();
    else if (!clickUrl.empty())
        engine_->GetBackend().OpenUrl(clickUrl);
}

void AdKit::OnVideoCardTapped() {
    // Only once the video has paid: a tap must not cost the player the reward.
    if (!video_->showing_ || !video_->rewarded_) return;
    const Creative* c = CreativeAt(videoCreative_);
    // Taken as a copy before Close, whose onAdClosed handler may replace the creatives that c
    // points into.
    std::function<void()> open = c ? c->open : nullptr;
    Close();
    if (open) open();
}

// Going from three ads to two, a view on index 2 moves to 0 while one on index 1 keeps its index
// and takes the new list's entry there. An empty list sets all three to -1, which brings back the
// brand's own content.
void AdKit::SetCreatives(std::vector<Creative> creatives) {
    creatives_ = std::move(creatives);
    const int n = static_cast<int>(creatives_.size());
    // What is on screen keeps its ad where it still can; the rest follow at their next show.
    for (int* shown : {&bannerCreative_, &interstitialCreative_, &videoCreative_})
        if (*shown >= n) *shown = n > 0 ? 0 : -1;
    // The banner may be on screen already with the brand's content and no further Show to come, so
    // it gets an ad now; the full-screen formats pick theirs in Show.
    if (bannerCreative_ < 0 && n > 0) bannerCreative_ = NextCreative();
    ShowCreatives();
}

// One turn is shared by all three formats. With three creatives the results are 0, 1, 2, then 3 %
// 3 = 0 again; the modulo also keeps the index valid after the list has shrunk.
int AdKit::NextCreative() {
    if (creatives_.empty()) return -1;
    const int i = turn_ % static_cast<int>(creatives_.size());
    turn_ = i + 1;
    return i;
}

// The pointer leads into creatives_ and is valid only until SetCreatives replaces the list. An
// index of -1, meaning no ad chosen, gives null.
const AdKit::Creative* AdKit::CreativeAt(int index) const {
    return index >= 0 && index < static_cast<int>(creatives_.size()) ? &creatives_[static_cast<size_t>(index)]
                                                                     : nullptr;
}

// Any name other than "banner" and "interstitial" is taken as the video. The answer is the last ad
// chosen, even if its view is hidden, and empty while the brand's content stands in.
std::string AdKit::ShownTitle(const std::string& view) const {
    const int i = view == "banner"         ? bannerCreative_
                  : view == "interstitial" ? interstitialCreative_
                                           : videoCreative_;
    const Creative* c = CreativeAt(i);
    return c ? c->title : std::string();
}

void AdKit::ShowCreatives() {
    if (!bannerTitle_) return; // views not built yet
    // Shows either the creative's picture or, lacking one, the brand's mark on a coloured ground.
    // The frame's colour tints the picture, so it has to be white when there is one.
    auto picture = [this](Element* frame, Element* mark, const Creative* c, Color ground,
                          const std::string& m) {
        ImagePart& img = *frame->Image();
        img.sprite = c ? c->picture : nullptr;
        img.preserveAspect = img.sprite != nullptr;
        img.color = img.sprite ? Color{1, 1, 1, 1} : ground;
        mark->Text()->text = img.sprite ? "" : m;
    };
    const Creative* b = CreativeAt(bannerCreative_);
    bannerTitle_->Text()->text = b ? b->title : brand_.name;
    bannerTag_->Text()->text = b ? b->line : texts_.tagline;
    bannerPlay_->Text()->text = b ? b->action : texts_.playNow;
    picture(bannerIcon_, bannerIconText_, b, brand_.accent, brand_.iconMark);
    const Creative* p = CreativeAt(interstitialCreative_);
    posterTitle_->Text()->text = p ? p->title : brand_.name;
    posterTaglineLabel_->Text()->text = SentencesOnLines(p ? p->line : texts_.tagline);
    posterPlay_->Text()->text = p ? p->action : texts_.playNow;
    picture(posterCover_, posterCoverText_, p, brand_.accent.WithAlpha(0.9f), brand_.coverMark);
    const Creative* v = CreativeAt(videoCreative_);
    videoTitle_->Text()->text = v ? v->title : brand_.name;
    // The card has no brand fallback: without a creative there is nothing to lead to, so it is
    // hidden.
    videoCard_->SetActive(v != nullptr);
    if (v) {
        videoPicture_->Image()->sprite = v->picture;
        // Made fully transparent without a picture, since an image without a sprite would show as
        // a plain white block.
        videoPicture_->Image()->color = v->picture ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0};
        videoCardText_->Text()->text = v->action;
    }
}

// Later children lie above earlier ones, so the close control must be built last to stay reachable
// over both full-screen views.
void AdKit::BuildViews() {
    Element& root = engine_->Root();
    BuildBanner(root);
    BuildInterstitial(root);
    BuildVideo(root);
    BuildClose(root);
    LayoutViews();
}

// Banner: a strip along the bottom edge, full width; its height follows the screen's width.
void AdKit::BuildBanner(Element& root) {
    const Color deep = brand_.deep, accent = brand_.accent, light = brand_.light;
    Element& banner = root.AddChild("adBanner");
    bannerView_ = &banner;
    banner.SetAnchors({0, 0}, {1, 0});
    // The pivot on the bottom edge makes the strip grow upwards when LayoutViews sets its height.
    banner.pivot = {0.5f, 0};
    ImagePart& bannerBg = banner.AddImage();
    bannerBg.color = deep;
    bannerBg.gradientTop = brand_.sky;
    std::weak_ptr<bool> alive = alive_;
    banner.AddButton().onClick = [this, alive] {
        if (alive.lock()) OnAdTapped();
    };
    {
        // Must stay the banner's first child: LayoutViews finds it as Child(0) and gives it its
        // size and final position.
        Element& icon = banner.AddChild("adBannerIcon");
        icon.SetAnchors({0, 0.5f}, {0, 0.5f});
        icon.pivot = {0, 0.5f};
        icon.anchoredPosition = {0.03f, 0};
        ImagePart& img = icon.AddImage();
        img.color = accent;
        img.style = ImageStyle::Rounded;
        // Lets taps pass through to the button of the whole strip; the pill below does the same.
        img.raycastTarget = false;
        bannerIcon_ = &icon;
        bannerIconText_ = &AddLabel(icon, "adBannerIconText", brand_.iconMark, 40, deep, {0, 0}, {1, 1});
        Element& title =
            AddLabel(banner, "adBannerTitle", brand_.name, 30, light, {0.2f, 0.5f}, {0.72f, 0.95f});
        bannerTitle_ = &title;
        title.Text()->align = TextAlign::Left;
        Element& tag = AddLabel(banner, "adBannerText", texts_.tagline, 20, light.WithAlpha(0.85f),
                                {0.2f, 0.08f}, {0.72f, 0.5f});
        taglineLabels_.push_back(&tag);
        bannerTag_ = &tag;
        tag.Text()->align = TextAlign::Left;
        tag.Text()->bold = false;
        Element& play = banner.AddChild("adBannerPlay");
        play.SetAnchors({0.75f, 0.2f}, {0.97f, 0.8f});
        play.sizeDelta = {0, 0};
        ImagePart& pill = play.AddImage();
        pill.color = accent;
        pill.style = ImageStyle::Rounded;
        pill.cornerRadius = 12;
        pill.raycastTarget = false;
        // One line, shrunk to fit: two cramped lines in a small pill read badly.
        Element& playText =
            AddLabel(play, "adBannerPlayText", texts_.playNow, 24, deep, {0.1f, 0}, {0.9f, 1});
        playText.Text()->wrap = false;
        playLabels_.push_back(&playText);
        bannerPlay_ = &playText;
    }
}

// Interstitial: the whole screen, a poster for the app.
void AdKit::BuildInterstitial(Element& root) {
    const Color deep = brand_.deep, accent = brand_.accent, light = brand_.light;
    std::weak_ptr<bool> alive = alive_;
    Element& inter = root.AddChild("adInterstitial");
    interstitialView_ = &inter;
    inter.Stretch();
    ImagePart& interBg = inter.AddImage();
    interBg.color = deep;
    interBg.gradientTop = brand_.sky;
    inter.AddButton().onClick = [this, alive] {
        if (alive.lock()) OnAdTapped();
    };
    {
        // The background covers the whole screen; what it shows keeps inside the safe area (the ad's
        // label must be seen, not drawn under a notch).
        Element& body = inter.AddChild("adInterstitialSafe");
        body.Stretch();
        interstitialBody_ = &body;
        Element& card = body.AddChild("adInterstitialCard");
        // Both vertical anchors are equal, so the height comes from sizeDelta alone, while the
        // width is half of the body's.
        card.SetAnchors({0.25f, 0.5f}, {0.75f, 0.5f});
        card.sizeDelta = {0, 360};
        card.anchoredPosition = {0, 200};
        ImagePart& c = card.AddImage();
        c.color = light;
        c.style = ImageStyle::Rounded;
        c.cornerRadius = 40;
        c.raycastTarget = false;
        Element& cover = card.AddChild("adInterstitialCover");
        cover.SetAnchors({0.1f, 0.1f}, {0.9f, 0.9f});
        cover.sizeDelta = {0, 0};
        ImagePart& g = cover.AddImage();
        g.color = accent.WithAlpha(0.9f);
        g.style = ImageStyle::Rounded;
        g.cornerRadius = 24;
        g.raycastTarget = false;
        posterCover_ = &cover;
        posterCoverText_ =
            &AddLabel(cover, "adInterstitialCoverText", brand_.coverMark, 160, deep, {0, 0}, {1, 1});
        posterTitle_ =
            &AddLabel(body, "adInterstitialTitle", brand_.name, 80, light, {0.05f, 0.33f}, {0.95f, 0.43f});
        // Kept out of taglineLabels_ because its text is cut into lines; SetTexts writes it
        // separately.
        Element& tag = AddLabel(body, "adInterstitialText", SentencesOnLines(texts_.tagline), 40,
                                light.WithAlpha(0.9f), {0.08f, 0.22f}, {0.92f, 0.33f});
        tag.Text()->bold = false;
        posterTaglineLabel_ = &tag;
        Element& play = body.AddChild("adInterstitialPlay");
        play.SetAnchors({0.25f, 0.1f}, {0.75f, 0.17f});
        play.sizeDelta = {0, 0};
        ImagePart& pill = play.AddImage();
        pill.color = accent;
        pill.style = ImageStyle::Rounded;
        pill.cornerRadius = 40;
        pill.raycastTarget = false;
        posterPlay_ =
            &AddLabel(play, "adInterstitialPlayText", texts_.playNow, 44, deep, {0.05f, 0}, {0.95f, 1});
        playLabels_.push_back(posterPlay_);
        Element& mark = AddLabel(body, "adInterstitialMark", texts_.mark, 24, light.WithAlpha(0.6f),
                                 {0.03f, 0.95f}, {0.4f, 0.99f});
        mark.Text()->align = TextAlign::Left;
        markLabels_.push_back(&mark);
    }
}

// Rewarded video: a countdown with a progress bar; the reward comes at its end.
void AdKit::BuildVideo(Element& root) {
    const Color deep = brand_.deep, accent = brand_.accent, light = brand_.light;
    Element& video = root.AddChild("adVideo");
    videoView_ = &video;
    video.Stretch();
    // Opaque: nothing of the panel it was started from shows through.
    ImagePart& videoBg = video.AddImage();
    videoBg.color = deep;
    videoBg.gradientTop = brand_.sky;
    {
        Element& body = video.AddChild("adVideoSafe");
        body.Stretch();
        videoBody_ = &body;
        videoTitle_ =
            &AddLabel(body, "adVideoTitle", brand_.name, 70, accent, {0.05f, 0.62f}, {0.95f, 0.72f});
        // What the video advertises: its picture and the way to it, tappable once the video has paid.
        Element& card = body.AddChild("adVideoCard");
        videoCard_ = &card;
        card.SetAnchors({0.15f, 0.74f}, {0.85f, 0.86f});
        card.sizeDelta = {0, 0};
        ImagePart& ci = card.AddImage();
        ci.color = light;
        ci.style = ImageStyle::Rounded;
        ci.cornerRadius = 32;
        std::weak_ptr<bool> alive = alive_;
        // Only the card is a button; a tap elsewhere on the video does nothing.
        card.AddButton().onClick = [this, alive] {
            if (alive.lock()) OnVideoCardTapped();
        };
        Element& pic = card.AddChild("adVideoPicture");
        pic.SetAnchors({0.04f, 0.08f}, {0.36f, 0.92f});
        pic.sizeDelta = {0, 0};
        pic.AddImage().raycastTarget = false;
        pic.Image()->preserveAspect = true;
        videoPicture_ = &pic;
        videoCardText_ = &AddLabel(card, "adVideoCardText", "", 40, deep, {0.4f, 0.1f}, {0.96f, 0.9f});
        card.SetActive(false);
        Element& tag =
            AddLabel(body, "adVideoText", texts_.watchToEnd, 34, light, {0.08f, 0.54f}, {0.92f, 0.61f});
        tag.Text()->bold = false;
        watchLabels_.push_back(&tag);
        // Starts empty; LayoutViews writes the remaining seconds while the video is up.
        Element& count = AddLabel(body, "adVideoCount", "", 140, light, {0.2f, 0.38f}, {0.8f, 0.52f});
        videoCount_ = &count;
        Element& track = body.AddChild("adVideoTrack");
        track.SetAnchors({0.1f, 0.32f}, {0.9f, 0.32f});
        track.sizeDelta = {0, 24};
        ImagePart& t = track.AddImage();
        t.color = light.WithAlpha(0.2f);
        t.style = ImageStyle::Rounded;
        t.cornerRadius = 12;
        t.raycastTarget = false;
        Element& bar = track.AddChild("adVideoBar");
        // The bar always spans the track; progress shows through fillAmount, not through its
        // width.
        bar.Stretch();
        ImagePart& b = bar.AddImage();
        b.color = accent;
        b.fillMethod = FillMethod::Horizontal;
        b.fillAmount = 0;
        b.raycastTarget = false;
        videoBar_ = &bar;
    }
}

// The close control of both full-screen formats, above them.
void AdKit::BuildClose(Element& root) {
    std::weak_ptr<bool> alive = alive_;
    Element& close = root.AddChild("adClose");
    closeView_ = &close;
    close.SetAnchors({1, 1}, {1, 1});
    close.pivot = {1, 1};
    close.sizeDelta = {88, 88};
    // LayoutViews replaces this with the same margin plus the safe area's insets, so a new margin
    // has to be entered there as well.
    close.anchoredPosition = {-24, -24};
    ImagePart& ci = close.AddImage();
    ci.color = brand_.light.WithAlpha(0.9f);
    ci.style = ImageStyle::Circle;
    close.AddButton().onClick = [this, alive] {
        if (alive.lock()) OnCloseTapped();
    };
    AddLabel(close, "adCloseText", "\xC3\x97", 60, brand_.deep, {0, 0}, {1, 1}); // multiplication sign
}

void AdKit::SetTexts(const Texts& texts) {
    texts_ = texts;
    for (Element* e : taglineLabels_)
        e->Text()->text = texts.tagline;
    posterTaglineLabel_->Text()->text = SentencesOnLines(texts.tagline);
    for (Element* e : watchLabels_)
        e->Text()->text = texts.watchToEnd;
    for (Element* e : playLabels_)
        e->Text()->text = texts.playNow;
    for (Element* e : markLabels_)
        e->Text()->text = texts.mark;
    // Must follow the loops above, which put the general texts on every label: this restores the
    // wording of the creatives on display.
    ShowCreatives();
    LayoutViews();
}

// Derives visibility and geometry from the current flags alone, so it can be called at any time
// and as often as needed. Code that changes a flag calls it at once rather than waiting for the
// next frame.
void AdKit::LayoutViews() {
    bool bannerUp = false;
    for (Banner* b : banners_)
        bannerUp = bannerUp || (b->shown_ && b->loaded_);
    const float scale = engine_->CanvasScaleFactor();
    const float heightPx = BannerPixels();
    // The banner sits on the safe area's bottom edge and the close control inside its top-right
    // corner, clear of a notch or a rounded corner; the full-screen views still cover everything.
    const ScreenInfo& stage = engine_->Stage();
    const Rect& safe = stage.safeArea;
    // Converts screen pixels to canvas units; a scale of zero gives 0 instead of a division by
    // zero.
    const float k = scale > 0 ? 1 / scale : 0;
    const float left = safe.x * k, bottom = safe.y * k;
    const float right = (static_cast<float>(stage.width) - safe.XMax()) * k;
    const float top = (static_cast<float>(stage.height) - safe.YMax()) * k;
    bannerView_->sizeDelta = {-(left + right), heightPx * k};
    bannerView_->anchoredPosition = {(left - right) * 0.5f, bottom};
    closeView_->anchoredPosition = {-24 - right, -24 - top};
    for (Element* body : {interstitialBody_, videoBody_}) {
        // The body shrinks by both insets and its centre shifts by half their difference. With
        // bottom 30 and top 50 it becomes 80 lower in height and moves by -10, which leaves
        // exactly 30 free below and 50 above.
        body->sizeDelta = {-(left + right), -(bottom + top)};
        body->anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    }
    Element& icon = bannerView_->Child(0);
    // The icon is sized from the strip's height: at 100 units it is 80 square and starts 12 from
    // the left edge.
    const float h = bannerView_->sizeDelta.y;
    icon.sizeDelta = {h * 0.8f, h * 0.8f};
    icon.anchoredPosition = {h * 0.12f, 0};
    bannerView_->SetActive(bannerUp);

    interstitialView_->SetActive(showingInterstitial_ != nullptr);
    const RewardedVideo& v = *video_;
    videoView_->SetActive(v.showing_);
    if (v.showing_) {
        videoBar_->Image()->fillAmount = videoSeconds > 0 ? v.elapsed_ / videoSeconds : 1;
        // Rounds up, so 2.3 s left reads 3. The small amount taken off absorbs float error:
        // 1.00005 s left reads 1, not 2, and at the end the result is 0, which switches to the
        // closing word.
        const int left = static_cast<int>(std::ceil(videoSeconds - v.elapsed_ - 1e-4f));
        // The bundled font has no check mark: the end is said in words.
        videoCount_->Text()->text = left > 0 ? std::to_string(left) : texts_.done;
        // The word is longer than a number, so it gets a smaller size.
        videoCount_->Text()->fontSize = left > 0 ? 140 : 90;
    }
    // Also available while the video is still running, so the player can leave early and go
    // without the reward.
    closeView_->SetActive(showingInterstitial_ != nullptr || v.showing_);
}

} // namespace sw
