// The components of the scene: which element carries which, and the scene values they are given.
// The controller element carries the level controller and its companions (menu, sounds, coins,
// daily bonus, ads, statistics); the layout components sit on the root and the level screen.
#include "app/GameScene.h"

#include "coins/AddCoins.h"
#include "coins/DaylyCoins.h"
#include "level/AnswerParam.h"
#include "level/LetterParam.h"
#include "level/LevelScript.h"
#include "level/LevelSetObjectsPosition.h"
#include "level/SetCanvasBounds.h"
#include "menu/MainScript.h"
#include "menu/PackParam.h"
#include "menu/PlaySounds.h"
#include "platform/AdKit.h"
#include "platform/AnalyticsKit.h"
#include "platform/Animator.h"
#include "platform/Http.h"
#include "platform/Texture.h"
#include "scratch/ClearImage.h"
#include "services/Admob.h"
#include "services/MyFacebook.h"
#include "services/Network.h"
#include "state/LangSystem.h"
#include "state/SaveGame.h"

#include <algorithm>

namespace sw {

using nlohmann::json;

namespace {
// Any text other than "fail" and "none" gives Fill. ParseOptions lets only "fill", "fail" and
// "none" through from the command line.
AdKit::Mode AdMode(const std::string& m) {
    if (m == "fail") return AdKit::Mode::Fail;
    if (m == "none") return AdKit::Mode::None;
    return AdKit::Mode::Fill;
}
} // namespace

GameScene::GameScene(Engine& engine, const Assets& assets, const Options& options, Locale locale)
    : engine_(engine), assets_(assets), options_(options), locale_(std::move(locale)) {}

// Defined here, where the kit headers are included, because std::unique_ptr must see complete
// HttpClient, AdKit and AnalyticsKit types to delete them.
GameScene::~GameScene() = default;

// The order of the steps matters, since each hands on raw pointers set by earlier ones. WireLevel
// needs save_; WireCover needs level_ and save_; WireCoins reads the animators that WireCover put
// into clear_; WireMenu needs level_. The three kits are created before the components that
// receive pointers to them.
void GameScene::WireComponents() {
    Log& log = engine_.GetLog();
    std::string err;
    std::string settingsPath =
        options_.settingsFile.empty() ? assets_.Path("../config/settings.json") : options_.settingsFile;
    // A load error is only logged. Start-up goes on with whatever settings Load returned.
    settings_ = Settings::Load(settingsPath, err);
    if (!err.empty()) log.Write(err);

    // Layout: the canvas follows the safe area; the level screen's rows follow its height.
    bounds_ = &engine_.Root().AddComponent<SetCanvasBounds>();
    bounds_->safePanelsAllSide = {safeRoot_};
    bounds_->borderUpWithAllSidePanel = {topBand_};
    bounds_->borderDownWithAllSidePanel = {bottomBand_};
    levelLayout_ = &levelPanel->AddComponent<LevelSetObjectsPosition>();
    levelLayout_->coinsPanel = coinsPanel_;
    levelLayout_->networkStatistic = networkPanel_;
    levelLayout_->answerPanel = answerPanel_;
    levelLayout_->answerGlowPanel = answerGlow_;

    // Stored progress and the language table.
    save_ = &engine_.Root().AddComponent<SaveGame>();
    save_->dataDir = options_.dataDir;
    lang_ = &engine_.Root().AddComponent<LangSystem>();
    lang_->languageFile = assets_.Text("lang.json", log);
    lang_->languageMenu = languageMenu_;
    lang_->deviceLanguage = locale_.Language();

    // Kits: HTTP, house ads, analytics.
    http_ = std::make_unique<HttpClient>();
    adKit_ = std::make_unique<AdKit>(engine_, AdMode(options_.ads));
    analytics_ = std::make_unique<AnalyticsKit>(options_.dataDir);
    // The kit pointer is a static member, set before the component is added so that it is in place
    // from the component's creation on. The scene keeps ownership through analytics_.
    MyFacebook::kit = analytics_.get();
    engine_.Root().AddComponent<MyFacebook>();

    WireLevel();
    WireCover();
    WireCoins();
    WireMenu();

    network_ = &controller->AddComponent<Network>();
    network_->http = http_.get();
    // An address from the options wins over the one in the settings file.
    network_->baseUrl = options_.statsUrl.empty() ? settings_.statsUrl : options_.statsUrl;
    // Makes the base end in a slash, so that "host/api" becomes "host/api/" and a relative path
    // can be appended directly. An empty base stays empty instead of turning into "/".
    if (!network_->baseUrl.empty() && network_->baseUrl.back() != '/') network_->baseUrl += '/';

    admob_ = &controller->AddComponent<Admob>();
    admob_->downPanel = downPanel_;
    admob_->isTest = settings_.isTest;
    admob_->testIds = settings_.testIds;
    admob_->releaseIds = settings_.releaseIds;
    admob_->kit = adKit_.get();

    // Buttons whose panels open and close without a game operation behind them.
    if (Element* e = engine_.Find("settingsButton"))
        e->Button()->onClick = [this] { settingsPanel_->SetActive(true); };
    // These buttons are looked up with a null check, so a scene built without one of them still
    // starts. The handlers capture the scene and read its members at the time of the tap.
    if (Element* e = engine_.Find("languageButton"))
        e->Button()->onClick = [this] { languageMenu_->SetActive(true); };
    if (Element* e = engine_.Find("coinsButton"))
        e->Button()->onClick = [this] { buyCoinsPanel_->SetActive(true); };
    if (Element* e = engine_.Find("watchVideo")) e->Button()->onClick = [this] { admob_->ShowRewardAd(); };
    menuPanel->SetActive(true);
}

// Gives the level controller its elements, texts and sounds, then binds the level screen's buttons
// to it. It sets level_, which the cover and the pack tiles are given later, so it runs before
// WireCover and WireMenu.
void GameScene::WireLevel() {
    Log& log = engine_.GetLog();
    level_ = &controller->AddComponent<LevelScript>();
    // The handlers below capture l by reference. That refers to the component itself and not to
    // this local name, so they stay valid after the function returns for as long as the component
    // lives.
    LevelScript& l = *level_;
    l.saveGame = save_;
    l.menuPanel = menuPanel;
    l.levelPanel = levelPanel;
    l.menuButton = menuButton_;
    l.buyCoinsPanel = buyCoinsPanel_;
    l.alphabetFile = assets_.Text("alphabet.txt", log);
    l.answerPanel = answerPanel_;
    l.letterPanel = letterPanel_;
    l.helperPanel = helperPanel_;
    l.nextPanel = nextPanel_;
    l.sheet = cover;
    l.picture = picture_;
    l.fadePanel = fadePanel_;
    l.answerGlow = answerGlow_;
    l.packImage = packImage_;
    l.moneyText = moneyText_;
    l.levelText = levelText_;
    l.cardText = cardText_;
    l.winPanel = winPanel_;
    l.winSound = assets_.Sound("win", log);
    l.clickSound = assets_.Sound("click", log);
    l.errorSound = assets_.Sound("error", log);
    l.networkPanel = networkPanel_;
    l.network1color = {0.86f, 0.97f, 0.88f, 1}; // did at least as well as the others
    l.network2color = {1.0f, 0.90f, 0.86f, 1};  // kept less ink than the others
    l.decimalSeparator = locale_.DecimalSeparator();

    // The level screen's buttons.
    helperPanel_->Child(0).Button()->onClick = [&l] { l.HintOneLetter(); };
    helperPanel_->Child(1).Button()->onClick = [&l] { l.HintAllLetter(); };
    menuButton_->Button()->onClick = [&l] { l.GoToMenu(); };
    // No null check here or for winButton: both elements must exist in the scene, and a missing
    // one would crash at start.
    engine_.Find("nextButton")->Button()->onClick = [&l] { l.GoNextLevel(); };
    // The scene takes the win panel away when its button is used.
    engine_.Find("winButton")->Button()->onClick = [this, &l] {
        // The panel is hidden before control passes to the level controller, so it is already gone
        // when GoToMenuFromLast runs.
        winPanel_->SetActive(false);
        l.GoToMenuFromLast();
    };

    // Taps: tile i adds its letter, slot i sends its letter back, the last child clears the row.
    for (int i = 0; i < letterPanel_->ChildCount(); ++i) {
        Element& tile = letterPanel_->Child(i);
        tile.AddComponent<LetterParam>();
        // The index is captured by value, so each tile keeps its own number. A reference would
        // point at a loop variable that is gone by the time of the tap.
        tile.Button()->onClick = [&l, i] { l.AddLetter(i); };
    }
    // The clear button shares the row with the slots and must stay its last child. With 13
    // children the slots are 0 to 11, and child 12 clears the row.
    const int slots = answerPanel_->ChildCount() - 1;
    for (int i = 0; i < slots; ++i) {
        Element& slot = answerPanel_->Child(i);
        slot.AddComponent<AnswerParam>();
        slot.Button()->onClick = [&l, i] { l.RemoveLetter(i); };
    }
    answerPanel_->Child(slots).Button()->onClick = [&l] { l.RemoveAllLetters(); };
}

// Puts the button sound in front of the handlers that already exist, so it must run after they
// have all been bound, and once only. A second run would play the sound twice, and a handler
// assigned afterwards would replace the wrapper and lose the sound.
void GameScene::WireButtonSounds() {
    // Buttons that handle their own sound stay off this list. soundSwitch, for example, calls
    // PlayButtonSound in its own handler, and adding it here would play the sound twice.
    std::vector<std::string> names = {"settingsButton", "settingsClose", "languageButton", "coinsButton",
                                      "buyCoinsClose",  "unlockClose",   "rateButton",     "groupButton",
                                      "watchVideo",     "nextButton",    "winButton"};
    for (int i = 0; i < 8; ++i)
        names.push_back("language:" + std::to_string(i));
    // Pack tiles are found by the name of the element that carries them, so packs_ must already
    // have been filled by WireMenu.
    for (const PackParam* p : packs_)
        names.push_back(p->GetElement().Name());
    for (const auto& n : names) {
        Element* e = engine_.Find(n);
        // Names without an element or without a button are passed over, so the list may name
        // buttons that a scene lacks.
        if (!e || !e->Button()) continue;
        // The old handler is copied out first, because the assignment below overwrites it. The new
        // one owns that copy, plays the sound and then calls it, unless the button had no handler.
        auto inner = e->Button()->onClick;
        e->Button()->onClick = [this, inner] {
            sounds_->PlayButtonSound();
            if (inner) inner();
        };
    }
}

// Queues a press and a release at the centre of the element, the way a finger would tap it. A box
// at x 100 with width 60 is hit at x 130. The effect comes when the engine handles the queue and
// not before this call returns. An unknown name does nothing.
void GameScene::Tap(const std::string& name) {
    Element* e = engine_.Find(name);
    if (!e) return;
    Rect r = engine_.ScreenRect(*e);
    Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    engine_.QueuePointer({PointerPhase::Down, c});
    engine_.QueuePointer({PointerPhase::Up, c});
}

// Returns whether one of the listed dialogs is open. With close set to false it only asks; with
// true it also taps the close button of the topmost one. That tap is queued, so the panel is still
// open when this returns.
bool GameScene::CloseTopPanel(bool close) {
    // Top of the stack first; the panels without a close control stay until their button is used.
    const std::pair<Element*, const char*> dialogs[] = {
        {languageMenu_, nullptr},     {settingsPanel_, "settingsClose"}, {buyCoinsPanel_, "buyCoinsClose"},
        {unlockMenu_, "unlockClose"}, {daylyCoinsPanel_, nullptr},       {winPanel_, nullptr},
    };
    for (const auto& [panel, closer] : dialogs) {
        if (!panel->ActiveInHierarchy()) continue;
        if (close && closer) Tap(closer);
        // Also reached for a dialog that has no close control, so callers treat the key as used
        // and do not act on the screen behind it.
        return true;
    }
    return false;
}

void GameScene::AfterStart() {
    // After the creation hooks, which bind some buttons of their own (the language choices).
    WireButtonSounds();
    // Without a pack option the scene simply stays on the menu.
    if (!options_.pack) return;
    // As a tap on the pack's tile would: the tiles get their state on the menu's first frame.
    engine_.RunFrame(0);
    // The first tile with the wanted id is opened and ends the function. The log line below is
    // reached only when no tile matched.
    for (PackParam* p : packs_)
        if (p->pack_id == *options_.pack) return p->OpenPack();
    engine_.GetLog().Write("--pack " + std::to_string(*options_.pack) + ": no such pack");
}

// Prepares the scratchable sheet from two textures: originalCover_ stays as loaded, while
// coverTexture_ is the copy that is shown. It needs level_ and save_, and the animators it creates
// are used again by WireCoins.
void GameScene::WireCover() {
    Log& log = engine_.GetLog();
    originalCover_ = assets_.LoadTexture("cover.png", log);
    brush_ = assets_.LoadTexture("brush.png", log);
    // ClearImage is given one side length for the whole texture, so only a square cover will do. A
    // 1024x512 image is replaced just like a missing one.
    if (!originalCover_ || originalCover_->width() != originalCover_->height()) {
        // Without a usable cover the picture shows a plain silver card of the usual size.
        originalCover_ = std::make_shared<Texture>(512, 512);
        std::vector<Color> silver(512 * 512, Color{0.78f, 0.79f, 0.83f, 1});
        originalCover_->SetPixels(silver);
    }
    // A missing brush becomes a single opaque white pixel, so the eraser always has a texture to
    // work with.
    if (!brush_) {
        brush_ = std::make_shared<Texture>(1, 1);
        brush_->SetPixel(0, 0, {1, 1, 1, 1});
    }
    // A copy and not a second pointer: if both shared one texture, changes to the shown cover
    // would also change the original that ClearImage is given beside it.
    coverTexture_ = std::make_shared<Texture>(*originalCover_);
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "cover";
    sprite->texture = coverTexture_;
    cover->Image()->sprite = sprite;

    clear_ = &cover->AddComponent<ClearImage>();
    ClearImage& c = *clear_;
    c.levelScript = level_;
    c.saveGame = save_;
    c.originalTexture = originalCover_;
    c.texture = coverTexture_;
    c.eraser = brush_;
    // Taken from the texture itself, so it holds for a loaded cover of any size as well as for the
    // 512 pixel fallback.
    c.textureSize = coverTexture_->width();
    c.eraserSpace = 0.012f;
    c.fillCoinsLine = inkFill_;
    // One animator is made for each indicator and its address kept in coinsImage. The order
    // follows indicators_.
    for (Element* e : indicators_)
        c.coinsImage.push_back(&AddCoinIndicatorAnimator(*e, true));
    for (const char* n : {"scratch1", "scratch2", "scratch3"})
        c.eraserSound.push_back(assets_.Sound(n, log));
    c.soundInterval = 0.12f;
}

void GameScene::WireCoins() {
    Log& log = engine_.GetLog();
    addCoins_ = &controller->AddComponent<AddCoins>();
    AddCoins& a = *addCoins_;
    a.panelCoin = panelCoin_;
    a.panelText = moneyText_;
    a.coins = flyingCoins_;
    a.fillCoinsLine = inkFill_;
    // AddCoins drives the same animators as ClearImage, not copies, so both act on the same
    // indicators. This is why WireCover has to come first; otherwise clear_ would not be set yet.
    for (Animator* an : clear_->coinsImage)
        a.hideCoins.push_back(an);
    a.moneyText = moneyText_;
    a.coinSound = assets_.Sound("coin", log);
    a.showSound = assets_.Sound("coin_appear", log);

    dayly_ = &controller->AddComponent<DaylyCoins>();
    dayly_->daylyCoinsPanel = daylyCoinsPanel_;
    dayly_->locale = &locale_;
    engine_.Find("dailyBonusClaim")->Button()->onClick = [this] { dayly_->AddCoins(); };
}

// Connects the menu texts and settings, then builds one PackParam for each pack. It also sets
// sounds_ and packs_, which WireButtonSounds and AfterStart rely on.
void GameScene::WireMenu() {
    Log& log = engine_.GetLog();
    sounds_ = &controller->AddComponent<PlaySounds>();
    sounds_->buttonSound = assets_.Sound("button", log);
    main_ = &controller->AddComponent<MainScript>();
    MainScript& m = *main_;
    m.content = packGrid_;
    m.unlockMenu = unlockMenu_;
    m.buyCoinsMenu = buyCoinsPanel_;
    m.menuText = menuTitle_;
    m.settingsText = labels_.settingsTitle;
    m.settingsSounds = labels_.soundLabel;
    m.settingsLanguage = labels_.languageLabel;
    m.settingsRateApp = labels_.rateLabel;
    m.settingsVkGroup = labels_.groupLabel;
    m.buycoinsText = labels_.buyTitle;
    m.buycoinsDescriptionText = labels_.buyDescription;
    m.hintDescription1Text = labels_.hint1Description;
    m.hintDescription2Text = labels_.hint2Description;
    m.hintText = labels_.hintTitles;
    m.yesText = labels_.yesLabels;
    m.noText = labels_.noLabels;
    m.continueText = labels_.continueLabels;
    m.unlockDescriptionText = labels_.unlockDescription;
    m.endPackText = labels_.endPackTitle;
    m.endPackDescriptionText = labels_.endPackDescription;
    m.endPackBonusText = labels_.endPackBonus;
    m.languageText = labels_.languageName;
    m.languageImage = labels_.languageFlag;
    // Flags and language choices are matched by index: picture i belongs to element "language:i".
    // The count of eight is repeated in the loop below and in WireButtonSounds, so a new language
    // means changing all three.
    for (int i = 0; i < 8; ++i)
        m.languageSprites.push_back(assets_.Picture("flags/" + std::to_string(i) + ".png", log));
    m.dailyBonusText = labels_.dailyTitle;
    m.dailyBonusDescriptionText = labels_.dailyDescription;
    m.audioMixer = &engine_.Sound();
    m.languageMenu = languageMenu_;
    for (int i = 0; i < 8; ++i)
        m.languageChoices.push_back(engine_.Find("language:" + std::to_string(i)));
    m.vkUrl = settings_.vkUrl;
    m.rateUrl = settings_.rateUrl;

    // The switch is applied before the sound is requested, so the click is played after the new
    // setting has been made. The wrapper in WireButtonSounds would do it the other way round.
    engine_.Find("soundSwitch")->Button()->onClick = [this] {
        main_->SetSounds(true);
        sounds_->PlayButtonSound();
    };
    engine_.Find("rateButton")->Button()->onClick = [this] { main_->OpenRateApp(); };
    engine_.Find("groupButton")->Button()->onClick = [this] { main_->OpenVK(); };

    // Packs take the grid's children in the order Packs() lists them, so the grid needs at least
    // as many children as there are packs.
    int i = 0;
    for (const PackInfo& info : assets_.Packs()) {
        Element& tile = packGrid_->Child(i++);
        PackParam& p = tile.AddComponent<PackParam>();
        p.pack_id = info.id;
        p.isPremium = info.premium;
        p.minCompleteLevels = info.minCompleteLevels;
        p.packWords = assets_.Text(info.wordsPath, log);
        // The pack only gets a lazy reference to each picture; BeforeFrame has them loaded when
        // they are needed. This keeps start-up from decoding the pictures of every pack.
        for (const auto& pic : info.picturePaths)
            p.packImages.push_back(assets_.LazyPicture(pic));
        p.levelScript = level_;
        p.mainScript = main_;
        // p refers to the component, so the handler outlives this loop pass, just as the pointer
        // stored in packs_ does.
        tile.Button()->onClick = [&p] { p.OpenPack(); };
        packs_.push_back(&p);
    }
}

// Meant to run ahead of each frame: it polls the HTTP client and makes sure the picture about to
// be drawn is loaded.
void GameScene::BeforeFrame() {
    http_->Poll();
    // The level picture is decoded when a level first shows it, and the next one with it.
    if (const SpriteRef& shown = picture_->Image()->sprite) {
        // Asked for on every frame with a picture set, so this relies on Load being cheap for a
        // picture that is already decoded.
        assets_.Load(shown, engine_.GetLog());
        const auto& images = level_->images;
        auto it = std::find(images.begin(), images.end(), shown);
        // Loads the following picture ahead of time: while image 3 is shown, image 4 is fetched
        // too. The last image has no successor, and a picture outside the current list loads only
        // itself.
        if (it != images.end() && ++it != images.end()) assets_.Load(*it, engine_.GetLog());
    }
}

int GameScene::Settle(double timeoutSeconds) {
    return http_->Settle(timeoutSeconds);
}

// Maps a position given as fractions of the cover to screen pixels. With the cover at (100, 200)
// and 800 pixels on each side, (0.25, 0.5) gives (300, 600). Values outside 0 to 1 are not clamped
// and land outside the cover.
Vec2 GameScene::CoverToScreen(Vec2 c) const {
    Rect r = engine_.ScreenRect(*cover);
    return {r.x + c.x * r.width, r.y + c.y * r.height};
}

// Fills in the parts of the snapshot that come from components. Menu, packs and analytics are
// written whichever screen is open; the level part is written only while the level screen is
// active.
void GameScene::SnapshotComponents(json& s) {
    const int g = engine_.Prefs().GetInt("language");
    s["menu"] = {{"title", menuTitle_->Text()->text},
                 {"soundLabel", labels_.soundLabel->Text()->text},
                 {"languageName", labels_.languageName->Text()->text},
                 {"language", g}};
    // Each pack fills just one of its two texts: lockText while it is locked, percentText once it
    // is unlocked. The other is an empty string, so the keys are the same for every tile.
    json packs = json::array();
    for (const PackParam* p : packs_) {
        Element& tile = p->GetElement();
        packs.push_back({{"id", p->pack_id},
                         {"name", p->Name()},
                         {"locked", !p->IsUnlock()},
                         {"lockText", p->IsUnlock() ? std::string() : p->LockText()},
                         {"percentText", p->IsUnlock() ? p->PercentText() : std::string()},
                         {"fillWidth", p->FillWidth()},
                         {"tappable", tile.Button()->interactable}});
    }
    s["packs"] = std::move(packs);
    if (levelPanel->ActiveInHierarchy()) {
        const LevelScript& l = *level_;
        json lv;
        lv["pack"] = l.CurPack();
        lv["level"] = l.Level();
        lv["maxLevels"] = l.maxLevels;
        lv["word"] = l.Word();
        lv["levelText"] = levelText_->Text()->text;
        lv["coinsText"] = moneyText_->Text()->text;
        lv["hintLetters"] = l.HintLetters();
        lv["ink"] = clear_->InkFraction();
        lv["hint2Tappable"] = helperPanel_->Child(1).Button()->interactable;
        json slots = json::array();
        // The loop follows the answer's ids and not the panel's children, so slots beyond the
        // current word and the clear button are left out.
        for (int i = 0; i < static_cast<int>(l.AnswerIDs().size()); ++i) {
            Element& slot = answerPanel_->Child(i);
            Element& face = slot.Child(AnswerParam::kFaceChild);
            int id = l.AnswerIDs()[static_cast<size_t>(i)];
            // A negative id marks an empty slot, whose text is reported as empty even if the
            // element still holds an old letter. Green needs a low red value as well as a high
            // green one, so white (1, 1, 1) does not count.
            slots.push_back({{"text", id >= 0 ? face.Text()->text : std::string()},
                             {"filled", id >= 0},
                             {"green", face.Text()->color.g > 0.5f && face.Text()->color.r < 0.5f},
                             {"marker", slot.Child(AnswerParam::kMistakeChild).ActiveSelf()}});
        }
        lv["slots"] = std::move(slots);
        json pool = json::array();
        for (int i = 0; i < l.PoolSize(); ++i)
            pool.push_back({{"label", l.LettersChar()[static_cast<size_t>(i)]},
                            {"active", l.ActiveLetters()[static_cast<size_t>(i)] == 1}});
        lv["pool"] = std::move(pool);
        // The text is blank while the panel is hidden, so an old result is not mistaken for a
        // current one. The colour below is reported either way.
        lv["crowdText"] =
            networkPanel_->ActiveInHierarchy() ? networkPanel_->Child(0).Text()->text : std::string();
        Color cc = networkPanel_->Image()->color;
        lv["crowdColor"] = json::array({cc.r, cc.g, cc.b, cc.a});
        s["level"] = std::move(lv);
    }
    // Runs on the menu as well, and gives an empty array when there are no records to take.
    json records = json::array();
    for (auto& r : analytics_->TakeRecords())
        records.push_back(std::move(r));
    s["analytics"] = std::move(records);
}

} // namespace sw
