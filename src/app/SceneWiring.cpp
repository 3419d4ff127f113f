// The components of the scene: which element carries which, and the scene values they are given.
// The controller element carries the level controller and its companions (menu, sounds, coins,
// daily bonus, ads, statistics); the layout components sit on the root and the level screen.
#include "app/SceneWiring.h"

#include "app/PanelTable.h"

#include "coins/AddCoins.h"
#include "coins/DaylyCoins.h"
#include "level/LevelHints.h"
#include "level/LevelScript.h"
#include "level/LevelTransitions.h"
#include "level/LevelView.h"
#include "level/SceneStyle.h"
#include "menu/MainScript.h"
#include "menu/PackParam.h"
#include "menu/PlaySounds.h"
#include "menu/SaveNotice.h"
#include "platform/AdKit.h"
#include "platform/AnalyticsKit.h"
#include "platform/Animator.h"
#include "platform/Http.h"
#include "platform/SetCanvasBounds.h"
#include "platform/Texture.h"
#include "scratch/ClearImage.h"
#include "services/Admob.h"
#include "services/MyFacebook.h"
#include "services/Network.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"

#include <algorithm>

namespace sw {

using nlohmann::json;

namespace {
// Texts other than "fail" and "none" give Fill, an empty or misspelt one included, so an unknown
// mode is not reported here.
AdKit::Mode AdMode(const std::string& m) {
    if (m == "fail") return AdKit::Mode::Fail;
    if (m == "none") return AdKit::Mode::None;
    return AdKit::Mode::Fill;
}

// What the house ads show of the game: its name, a letter for its icon, the riddle on its poster.
AdKit::Brand HouseAdBrand() {
    AdKit::Brand b;
    b.name = style::kProductName;
    b.iconMark = "S";
    b.coverMark = "?";
    b.deep = style::kAdNight;
    b.sky = style::kAdSky;
    b.accent = style::kAdGold;
    b.light = style::kAdCream;
    return b;
}
} // namespace

// Only keeps references, so the arguments must outlive this object. Http() and Ads() dereference
// pointers that stay null until Wire has made the kits.
SceneWiring::SceneWiring(Engine& engine, const Assets& assets, const Options& options, const Locale& locale,
                         const SceneElements& elements)
    : engine_(engine), assets_(assets), options_(options), locale_(locale), e_(elements) {}

// Defined here rather than in the header because the unique_ptr members need the complete types of
// the kits to delete them, and the header only forward declares those.
SceneWiring::~SceneWiring() = default;

// Runs once over a finished element tree. The save component is made before WireLevel and
// WireCover, which pass c_.save on. The callbacks bound near the end look c_ up when they fire, so
// they need this object to live as long as the scene.
void SceneWiring::Wire() {
    Log& log = engine_.GetLog();
    std::string err;
    std::string settingsPath =
        options_.settingsFile.empty() ? assets_.Path("../config/settings.json") : options_.settingsFile;
    settings_ = Settings::Load(settingsPath, err);
    // A failed load is logged but does not stop the wiring, which goes on with whatever settings
    // Load returned.
    if (!err.empty()) log.Write(err);

    // Layout: the canvas follows the safe area (the level screen lays itself out, level/LevelView).
    c_.bounds = &engine_.Root().AddComponent<SetCanvasBounds>();
    c_.bounds->safePanelsAllSide = {e_.safeRoot};
    c_.bounds->borderUpWithAllSidePanel = {e_.topBand};
    c_.bounds->borderDownWithAllSidePanel = {e_.bottomBand};

    // Stored progress and the language table.
    c_.save = &engine_.Root().AddComponent<SaveGame>();
    c_.save->dataDir = options_.dataDir;
    c_.lang = &engine_.Root().AddComponent<LangSystem>();
    c_.lang->languageFile = assets_.Text("lang.json", log);
    c_.lang->languageMenu = e_.languageMenu;
    c_.lang->deviceLanguage = locale_.Language();

    // Kits: HTTP, house ads, analytics.
    http_ = std::make_unique<HttpClient>();
    http_->SetLimits({1 << 20, settings_.httpTimeoutSeconds});
    adKit_ = std::make_unique<AdKit>(engine_, AdMode(options_.ads), HouseAdBrand());
    analytics_ = std::make_unique<AnalyticsKit>(options_.dataDir);
    c_.analytics = analytics_.get();
    // Set on the class, not on an instance. The pointer is borrowed, as analytics_ keeps the
    // ownership.
    MyFacebook::kit = analytics_.get();
    engine_.Root().AddComponent<MyFacebook>();

    // WireCover must come before WireCoins, which takes the indicator animators from c_.clear.
    // WireMenu fills c_.packs, so the onOpen loop further down has to stay after it.
    WireLevel();
    WireCover();
    WireCoins();
    WireMenu();

    c_.network = &e_.controller->AddComponent<Network>();
    c_.network->http = http_.get();
    // An address from the options wins over the one in the settings.
    c_.network->baseUrl = options_.statsUrl.empty() ? settings_.statsUrl : options_.statsUrl;
    // Paths can then be appended directly: an address ending in "api" becomes one ending in
    // "api/". An empty address stays empty, and the check for it also keeps back() off an empty
    // string.
    if (!c_.network->baseUrl.empty() && c_.network->baseUrl.back() != '/') c_.network->baseUrl += '/';

    c_.admob = &e_.controller->AddComponent<Admob>();
    c_.admob->downPanel = e_.level->downPanel;
    c_.admob->isTest = settings_.isTest;
    c_.admob->testIds = settings_.testIds;
    c_.admob->releaseIds = settings_.releaseIds;
    c_.admob->kit = adKit_.get();

    // The components report upward through these; none of them knows the level controller.
    c_.network->onReply = [this](float percent, int people) { c_.level->SetNetworkFigures(percent, people); };
    c_.network->onBands = [this](int pack, int level, const NetBands& bands) {
        c_.level->SetCrowdBands(pack, level, bands.counts);
    };
    c_.addCoins->onFlightsDone = [this] { c_.level->EndAddCoins(); };
    // Closing the panel also lets BeforeFrame drop an old "no video" message and bring the coin
    // back before the next opening.
    c_.admob->onRewardPaid = [this](int coins) {
        e_.buyCoinsPanel->SetActive(false);
        c_.addCoins->AddExtraMoney(coins);
    };
    // PackParam hands over the opened pack and the transitions do the rest, so a tile needs no
    // pointer to them.
    for (PackParam* p : c_.packs)
        p->onOpen = [this](const OpenedPack& pack) { c_.transitions->OpenPack(pack); };

    // Buttons whose panels open and close without a game operation behind them.
    e_.settingsButton->Button()->onClick = [this] { e_.settingsPanel->SetActive(true); };
    e_.languageButton->Button()->onClick = [this] { e_.languageMenu->SetActive(true); };
    e_.coinsCounter->Button()->onClick = [this] { e_.buyCoinsPanel->SetActive(true); };
    e_.watchVideo->Button()->onClick = [this] {
        // Without a video to show, the panel says so in the coin's place instead of doing nothing.
        const bool ready = c_.admob->VideoReady();
        // Called whether or not a video is ready. The answer was read before this call, so the
        // panel shows how things stood at the tap, not what showing the ad made of them.
        c_.admob->ShowRewardAd();
        const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
        e_.videoMessage->Text()->text = LangSystem::Text(LangSystem::lng.videoUnavailable, g);
        // The box around the text is switched, not the text, because the panel builder hides that
        // box. Box and coin get opposite states, so one of them is on after a tap: with a video
        // ready the coin stays, without one the message replaces it.
        e_.videoMessage->Parent()->SetActive(!ready);
        e_.buyCoin->SetActive(ready);
    };
    e_.menuPanel->SetActive(true);
}

// Gives the level controller, the hints and the transitions their elements and sounds. The
// counter's text element goes to LevelScript here and to AddCoins in WireCoins, so both refer to
// the same figure on screen.
void SceneWiring::WireLevel() {
    Log& log = engine_.GetLog();
    c_.level = &e_.controller->AddComponent<LevelScript>();
    LevelScript& l = *c_.level;
    l.alphabetFile = assets_.Text("alphabet.txt", log);
    l.moneyText = e_.moneyText;
    l.winPanel = e_.winPanel;
    l.winSound = assets_.Sound(clips::kWin, log);
    l.clickSound = assets_.Sound("click", log);
    l.errorSound = assets_.Sound(clips::kError, log);
    l.network1color = {0.86f, 0.97f, 0.88f, 1}; // did at least as well as the others
    l.network2color = {1.0f, 0.90f, 0.86f, 1};  // kept less ink than the others
    l.decimalSeparator = locale_.DecimalSeparator();

    // The level screen's taps (tiles, slots, clear control, hints), then its other buttons.
    l.Attach(*e_.level);
    c_.hints = &e_.controller->AddComponent<LevelHints>();
    c_.hints->saveGame = c_.save;
    c_.hints->buyCoinsPanel = e_.buyCoinsPanel;
    c_.hints->Attach(*e_.level);
    c_.transitions = &e_.controller->AddComponent<LevelTransitions>();
    LevelTransitions& t = *c_.transitions;
    t.menuPanel = e_.menuPanel;
    t.fadePanel = e_.fadePanel;
    // The captured reference is to the component on the controller element, not to a local object,
    // so it stays valid after this method returns.
    e_.level->menuButton->Button()->onClick = [&t] { t.GoToMenu(); };
    e_.level->nextButton->Button()->onClick = [&t] { t.GoNextLevel(); };
    // The scene takes the win panel away when its button is used.
    e_.winButton->Button()->onClick = [this, &t] {
        e_.winPanel->SetActive(false);
        t.GoToMenuFromLast();
    };
}

// Replaces the onClick of the named buttons with one that plays the button sound and then runs the
// former handler. It must run after those handlers are bound, since a later assignment to onClick
// would drop the sound. Running it twice, or listing a name twice, would stack two wrappers and
// sound twice.
void SceneWiring::WireButtonSounds() {
    std::vector<std::string> names = {"settingsButton", "languageButton", "coinsButton", "rateButton",
                                      "groupButton",    "watchVideo",     "nextButton",  "winButton",
                                      "quitYes",        "quitNo"};
    // Panel rows without a close control have a null name here and are skipped.
    for (const PanelRow& row : Panels())
        if (row.close) names.emplace_back(row.close);
    for (const Element* choice : e_.languageChoices)
        names.push_back(choice->Name());
    for (const PackParam* p : c_.packs)
        names.push_back(p->GetElement().Name());
    for (const auto& n : names) {
        // A name that finds no element, or one without a button, is passed over silently, so
        // renaming a button in the builder costs it its sound without an error.
        Element* e = engine_.Find(n);
        if (!e || !e->Button()) continue;
        // Copied by value because onClick is overwritten on the next line. A reference would make
        // the wrapper call itself.
        auto inner = e->Button()->onClick;
        e->Button()->onClick = [this, inner] {
            c_.sounds->PlayButtonSound();
            // A button without a handler of its own still makes its sound.
            if (inner) inner();
        };
    }
}

void SceneWiring::BeforeFrame() {
    // A closed coins panel opens again with its coin, whatever it said last time.
    if (!e_.buyCoinsPanel->ActiveSelf() && e_.videoMessage->Parent()->ActiveSelf()) {
        e_.videoMessage->Parent()->SetActive(false);
        e_.buyCoin->SetActive(true);
    }
    // The house ads speak the player's language.
    const int g = engine_.Prefs().GetInt(PrefKeys::kLanguage);
    // adLanguage_ starts at -1, so a stored index of 0 or more sends the texts on the first frame;
    // after that only a changed index gets past this line. Work needed on every frame belongs
    // above it, as the coins panel's reset does.
    if (g == adLanguage_) return;
    adLanguage_ = g;
    const lang& t = LangSystem::lng;
    AdKit::Texts texts;
    texts.tagline = LangSystem::Text(t.adTagline, g);
    texts.watchToEnd = LangSystem::Text(t.adWatchToEnd, g);
    texts.playNow = LangSystem::Text(t.adPlayNow, g);
    texts.mark = LangSystem::Text(t.adMark, g);
    texts.done = LangSystem::Text(t.adDone, g);
    adKit_->SetTexts(texts);
}

void SceneWiring::AfterStart() {
    // After the creation hooks, which bind some buttons of their own (the language choices).
    WireButtonSounds();
    // Without a pack option the start ends here, and the extra frame below is not run.
    if (!options_.pack) return;
    // As a tap on the pack's tile would: the tiles get their state on the menu's first frame.
    engine_.RunFrame(0);
    // Compares the pack's id, not its place in the grid: an option of 3 opens the tile whose
    // pack_id is 3 wherever it stands. OpenPack is called directly, not through onClick, so no
    // button sound plays. The first match returns, and the log line is reached only when no pack
    // fits.
    for (PackParam* p : c_.packs)
        if (p->pack_id == *options_.pack) return p->OpenPack();
    engine_.GetLog().Write("--pack " + std::to_string(*options_.pack) + ": no such pack");
}

// Prepares the two cover textures and the brush, then the ClearImage that works with them. The
// fallbacks come first because the code after them dereferences the pointers without a check.
void SceneWiring::WireCover() {
    Log& log = engine_.GetLog();
    originalCover_ = assets_.LoadTexture("cover.png", log);
    brush_ = assets_.LoadTexture("brush.png", log);
    // The cover has to be square because ClearImage is given a single side length as textureSize.
    // A missing picture, or one of 512 by 400, is replaced by the plain card.
    if (!originalCover_ || originalCover_->width() != originalCover_->height()) {
        // Without a usable cover the picture shows a plain silver card of the usual size.
        originalCover_ = std::make_shared<Texture>(512, 512);
        // One colour per pixel, 512 * 512 = 262144 entries, to match the size of the texture just
        // made.
        std::vector<Color> silver(512 * 512, Color{0.78f, 0.79f, 0.83f, 1});
        originalCover_->SetPixels(silver);
    }
    // A single white pixel stands in for a missing brush, so ClearImage still gets a texture as
    // its eraser.
    if (!brush_) {
        brush_ = std::make_shared<Texture>(1, 1);
        brush_->SetPixel(0, 0, {1, 1, 1, 1});
    }
    // A second texture made from the original. The sprite on the cover and ClearImage's texture
    // must share this one object, or changes to the pixels would not reach the picture on screen.
    // ClearImage gets originalCover_ separately.
    coverTexture_ = std::make_shared<Texture>(*originalCover_);
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "cover";
    sprite->texture = coverTexture_;
    e_.level->cover->Image()->sprite = sprite;

    c_.clear = &e_.level->cover->AddComponent<ClearImage>();
    ClearImage& c = *c_.clear;
    c.saveGame = c_.save;
    c.originalTexture = originalCover_;
    c.texture = coverTexture_;
    c.eraser = brush_;
    c.textureSize = coverTexture_->width();
    c.eraserSpace = 0.012f;
    c.fillCoinsLine = e_.level->inkFill;
    // Makes one animator per indicator, in the order of the indicators. WireCoins reads this list
    // again, so both components drive the same animators.
    for (Element* e : e_.level->indicators)
        c.coinsImage.push_back(&AddCoinIndicatorAnimator(*e, true));
    for (const char* n : {"scratch1", "scratch2", "scratch3"})
        c.eraserSound.push_back(assets_.Sound(n, log));
    c.soundInterval = 0.12f;
}

void SceneWiring::WireCoins() {
    Log& log = engine_.GetLog();
    c_.addCoins = &e_.controller->AddComponent<AddCoins>();
    AddCoins& a = *c_.addCoins;
    a.panelCoin = e_.panelCoin;
    a.panelText = e_.moneyText;
    a.coins = e_.flyingCoins;
    a.fillCoinsLine = e_.level->inkFill;
    // The animators WireCover made, in the same order. No second set is created on the indicators.
    for (Animator* an : c_.clear->coinsImage)
        a.hideCoins.push_back(an);
    a.moneyText = e_.moneyText;
    a.coinSound = assets_.Sound("coin", log);
    a.showSound = assets_.Sound("coin_appear", log);

    c_.dayly = &e_.controller->AddComponent<DaylyCoins>();
    c_.dayly->daylyCoinsPanel = e_.daylyCoinsPanel;
    c_.dayly->locale = &locale_;
    e_.dailyBonusClaim->Button()->onClick = [this] { c_.dayly->AddCoins(); };
}

// Hands MainScript the labels and panels, binds the settings buttons and turns the grid's tiles
// into packs. The label lists in e_.labels must be complete by now, because builders such as those
// of the win and quit panels append to them.
void SceneWiring::WireMenu() {
    Log& log = engine_.GetLog();
    c_.sounds = &e_.controller->AddComponent<PlaySounds>();
    c_.sounds->buttonSound = assets_.Sound("button", log);
    SaveNotice& notice = e_.controller->AddComponent<SaveNotice>();
    notice.panel = e_.saveNotice;
    notice.label = e_.saveNoticeText;
    c_.main = &e_.controller->AddComponent<MainScript>();
    MainScript& m = *c_.main;
    m.content = e_.packGrid;
    m.unlockMenu = e_.unlockMenu;
    m.buyCoinsMenu = e_.buyCoinsPanel;
    m.menuText = e_.menuTitle;
    m.settingsText = e_.labels.settingsTitle;
    m.settingsSounds = e_.labels.soundLabel;
    m.settingsLanguage = e_.labels.languageLabel;
    m.settingsRateApp = e_.labels.rateLabel;
    m.settingsVkGroup = e_.labels.groupLabel;
    m.buycoinsText = e_.labels.buyTitle;
    m.buycoinsDescriptionText = e_.labels.buyDescription;
    m.hintDescription1Text = e_.labels.hint1Description;
    m.hintDescription2Text = e_.labels.hint2Description;
    m.hintText = e_.labels.hintTitles;
    m.yesText = e_.labels.yesLabels;
    m.noText = e_.labels.noLabels;
    m.continueText = e_.labels.continueLabels;
    m.unlockDescriptionText = e_.labels.unlockDescription;
    m.endPackText = e_.labels.endPackTitle;
    m.endPackDescriptionText = e_.labels.endPackDescription;
    m.endPackBonusText = e_.labels.endPackBonus;
    m.languageText = e_.labels.languageName;
    m.languageImage = e_.labels.languageFlag;
    // The index is the language: sprite i comes from the same flag file as row i of the language
    // menu, so the settings row and the menu agree.
    for (int i = 0; i < LangSystem::kLanguageCount; ++i)
        m.languageSprites.push_back(assets_.Picture("flags/" + std::to_string(i) + ".png", log));
    m.dailyBonusText = e_.labels.dailyTitle;
    m.dailyBonusDescriptionText = e_.labels.dailyDescription;
    m.quitText = e_.labels.quitTitle;
    m.audioMixer = &engine_.Sound();
    m.languageMenu = e_.languageMenu;
    m.languageChoices = e_.languageChoices;
    m.vkUrl = settings_.vkUrl;
    m.rateUrl = settings_.rateUrl;
    // The amounts come from the constants of the classes that own them, so changing one there
    // reaches MainScript without an edit here. The caption on the video button is built from
    // Admob::rewardCoins as well.
    m.hint1Coins = LevelHints::hint1Coins;
    m.hint2Coins = LevelHints::hint2Coins;
    m.videoCoins = Admob::rewardCoins;
    m.packBonusCoins = LevelScript::kPackBonus;
    m.dailyCoins = DaylyCoins::bonusCoins;

    // The setting changes first and the sound is asked for second, so the click is played under
    // the new state. That is why this switch is missing from WireButtonSounds, whose wrapper
    // sounds before the handler.
    e_.soundSwitch->Button()->onClick = [this] {
        c_.main->SetSounds(true);
        c_.sounds->PlayButtonSound();
    };
    e_.rateButton->Button()->onClick = [this] { c_.main->OpenRateApp(); };
    e_.groupButton->Button()->onClick = [this] { c_.main->OpenVK(); };

    // Tiles and packs are matched by position: the grid must already hold a tile for each pack, in
    // the order of assets_.Packs(). A different order would give a tile another pack's words and
    // pictures.
    int i = 0;
    for (const PackInfo& info : assets_.Packs()) {
        Element& tile = e_.packGrid->Child(i++);
        PackParam& p = tile.AddComponent<PackParam>();
        p.pack_id = info.id;
        p.isPremium = info.premium;
        p.minCompleteLevels = info.minCompleteLevels;
        p.packWords = assets_.Text(info.wordsPath, log);
        for (const auto& pic : info.picturePaths)
            p.packImages.push_back(assets_.LazyPicture(pic));
        p.mainScript = c_.main;
        // p is a new reference on each pass and names the component on this tile, so each tile
        // opens its own pack.
        tile.Button()->onClick = [&p] { p.OpenPack(); };
        c_.packs.push_back(&p);
    }
}

} // namespace sw
