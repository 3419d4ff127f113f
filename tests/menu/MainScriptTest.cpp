// The menu controller: sound switch and mixer, language texts, pack-grid layout, web pages, click.
#include "menu/MainScript.h"
#include "menu/PackParam.h"
#include "menu/PlaySounds.h"
#include "platform/SetCanvasBounds.h"
#include "platform/headless/HeadlessBackend.h"
#include "state/LangSystem.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace sw {
namespace {

// One entry for each of the language indexes 0 to 7. An entry carries its list name and its index,
// so a label reading "on:5" shows both which list it came from and which language was chosen.
std::vector<std::string> Texts(const std::string& field) {
    std::vector<std::string> v;
    for (int g = 0; g < 8; ++g)
        v.push_back(field + ":" + std::to_string(g));
    return v;
}

// A counted text with the one form its name says; the number is tested on its own.
std::vector<std::string> Counted(const std::string& field) {
    // "other:" is the label of a plural form and not part of the text the player sees:
    // "other:endPackBonus:5" is expected on screen as "endPackBonus:5". These texts hold no {n},
    // so the number given to them leaves no trace.
    std::vector<std::string> v = Texts(field);
    for (auto& s : v)
        s = "other:" + s;
    return v;
}

// The menu writes through Text(), so a label needs its text component before the menu runs.
// Callers keep the address of the returned element in the menu's fields.
Element& Label(Element& parent, const std::string& name) {
    Element& e = parent.AddChild(name);
    e.AddText();
    return e;
}

// Builds by hand the scene the menu is wired to, but leaves Start() to the tests. That gap lets a
// test change preferences, language lists or menu fields before the menu's first frame reads them.
class MainScriptTest : public test::EngineFixture {
  protected:
    void SetUp() override {
        // The language table is a static shared by the whole process. TearDown puts this copy
        // back, so the made-up texts don't leak into tests that run later.
        savedLang = LangSystem::lng;
        lang& t = LangSystem::lng;
        // Cleared first so that no real text can pass for a test one. The lists are filled again
        // just below, apart from premiumPackNames, which is filled in the tile loop.
        for (auto* f : {&t.menuText,
                        &t.packNames,
                        &t.premiumPackNames,
                        &t.settingsText,
                        &t.settingsSoundsOn,
                        &t.settingsSoundsOff,
                        &t.settingsLanguage,
                        &t.settingsRateApp,
                        &t.settingsVkGroup,
                        &t.language,
                        &t.buycoinsText,
                        &t.buycoinsDescriptionText,
                        &t.continueText,
                        &t.yesText,
                        &t.noText,
                        &t.hintText,
                        &t.hintDescription1Text,
                        &t.hintDescription2Text,
                        &t.unlockDescription,
                        &t.endPackText,
                        &t.endPackDescription,
                        &t.endPackBonus,
                        &t.dailyBonusText,
                        &t.dailyBonusDescription})
            f->clear();
        // Each list names its own field, so a label wired to the wrong list shows it.
        t.menuText = Texts("menuText");
        t.packNames = Texts("packNames");
        t.settingsText = Texts("settingsText");
        // The two sound lists get the short names "on" and "off", which is what Sound() is
        // compared with, as in "on:0".
        t.settingsSoundsOn = Texts("on");
        t.settingsSoundsOff = Texts("off");
        t.settingsLanguage = Texts("settingsLanguage");
        t.settingsRateApp = Texts("settingsRateApp");
        t.settingsVkGroup = Texts("settingsVkGroup");
        t.language = Texts("language");
        t.buycoinsText = Texts("buycoinsText");
        // Counted() is for the lists whose text takes a number and so is stored as plural forms;
        // the lists without a number use Texts().
        t.buycoinsDescriptionText = Counted("buycoinsDescriptionText");
        t.continueText = Texts("continueText");
        t.yesText = Texts("yesText");
        t.noText = Texts("noText");
        t.hintText = Texts("hintText");
        t.hintDescription1Text = Counted("hintDescription1Text");
        t.hintDescription2Text = Counted("hintDescription2Text");
        t.unlockDescription = Texts("unlockDescription");
        t.endPackText = Texts("endPackText");
        t.endPackDescription = Texts("endPackDescription");
        t.endPackBonus = Counted("endPackBonus");
        t.dailyBonusText = Texts("dailyBonusText");
        t.dailyBonusDescription = Counted("dailyBonusDescription");

        Element& c = Root().AddChild("controller");
        menu = &c.AddComponent<MainScript>();
        Element& labels = Root().AddChild("labels");
        struct Single {
            Element* MainScript::*field;
            const char* list;
        };
        // Pairs a field of the menu with the list its text must come from. The same table wires
        // the labels here and checks them after a language change. The names can differ:
        // unlockDescriptionText shows the list unlockDescription, and languageText shows language.
        singles = {
            {&MainScript::menuText, "menuText"},
            {&MainScript::settingsText, "settingsText"},
            {&MainScript::settingsLanguage, "settingsLanguage"},
            {&MainScript::settingsRateApp, "settingsRateApp"},
            {&MainScript::settingsVkGroup, "settingsVkGroup"},
            {&MainScript::buycoinsText, "buycoinsText"},
            {&MainScript::buycoinsDescriptionText, "buycoinsDescriptionText"},
            {&MainScript::hintDescription1Text, "hintDescription1Text"},
            {&MainScript::hintDescription2Text, "hintDescription2Text"},
            {&MainScript::unlockDescriptionText, "unlockDescription"},
            {&MainScript::endPackText, "endPackText"},
            {&MainScript::endPackDescriptionText, "endPackDescription"},
            {&MainScript::endPackBonusText, "endPackBonus"},
            {&MainScript::dailyBonusText, "dailyBonusText"},
            {&MainScript::dailyBonusDescriptionText, "dailyBonusDescription"},
            {&MainScript::languageText, "language"},
        };
        // The pointer to member picks the field to fill, so a new single label needs just one more
        // row in the table above.
        for (auto& s : singles)
            menu->*(s.field) = &Label(labels, s.list);
        // Kept out of the table because its text depends on the sound switch as well as the
        // language: it comes from the "on" or the "off" list.
        menu->settingsSounds = &Label(labels, "sound");
        // These fields are vectors. Two labels in each show that the menu writes to all of them
        // and not just to the first.
        for (int i = 0; i < 2; ++i) {
            menu->hintText.push_back(&Label(labels, "hint"));
            menu->yesText.push_back(&Label(labels, "yes"));
            menu->noText.push_back(&Label(labels, "no"));
            menu->continueText.push_back(&Label(labels, "continue"));
        }
        menu->languageImage = &labels.AddChild("flag");
        menu->languageImage->AddImage();
        // The position in languageSprites is the language index. The sprites need no picture here,
        // since the test tells them apart by name.
        for (int g = 0; g < 8; ++g)
            menu->languageSprites.push_back(
                std::make_shared<const Sprite>(Sprite{"flag" + std::to_string(g), {}}));

        menu->content = &Root().AddChild("content");
        menu->content->AddGrid();
        // One ordinary pack and one premium pack, on either side of the id > 100 rule below.
        // Premium packs are numbered from 1 again, so the tile with id 101 is expected to show
        // number 1.
        for (int id : {1, 101}) {
            Element& tile = menu->content->AddChild("pack:" + std::to_string(id));
            tile.AddButton();
            // The order matters: Child(3) below has to be "name", the child that gets the text.
            for (const char* n : {"picture", "progress", "lock", "name"})
                tile.AddChild(n);
            tile.Child(3).AddText();
            PackParam& p = tile.AddComponent<PackParam>();
            // Set before Start(), so the tile already knows its pack when its component first
            // runs.
            p.pack_id = id;
            p.isPremium = id > 100;
            LangSystem::lng.premiumPackNames = Texts("premiumPackNames");
        }
    }
    void TearDown() override { LangSystem::lng = savedLang; }

    std::string Sound() const { return menu->settingsSounds->Text()->text; }
    // Reads the mixer's own "sounds" parameter. The level that reached the audio backend is a
    // separate value, backend.audio.masterDb, and the first test checks both.
    float MixerDb() { return engine.Sound().GetMixerFloat("sounds"); }

    struct SingleLabel {
        Element* MainScript::*field;
        const char* list;
    };
    lang savedLang;
    MainScript* menu = nullptr;
    std::vector<SingleLabel> singles;
};

// With nothing stored, the first frame has to write 1 to the preferences itself. The level follows
// from the stored value v as v x 80 - 80 dB, so 1 gives 0 dB and 0 gives -80 dB.
TEST_F(MainScriptTest, SoundStartsOnAndTheSwitchTogglesStoreMixerAndLabel) {
    Start();
    Step();
    EXPECT_EQ(engine.Prefs().GetInt("sounds"), 1);
    EXPECT_FLOAT_EQ(MixerDb(), 0);
    EXPECT_FLOAT_EQ(backend.audio.masterDb, 0);
    EXPECT_EQ(Sound(), "on:0");

    // Both calls pass true, yet the first one turns the sound off. True asks for a flip of the
    // stored value, |1 - 1| = 0 and then |0 - 1| = 1, not for sound on.
    menu->SetSounds(true);
    EXPECT_EQ(engine.Prefs().GetInt("sounds"), 0);
    EXPECT_FLOAT_EQ(MixerDb(), -80);
    EXPECT_FLOAT_EQ(backend.audio.masterDb, -80);
    EXPECT_EQ(Sound(), "off:0");

    menu->SetSounds(true);
    EXPECT_EQ(engine.Prefs().GetInt("sounds"), 1);
    EXPECT_FLOAT_EQ(MixerDb(), 0);
    EXPECT_EQ(Sound(), "on:0");
}

TEST_F(MainScriptTest, StoredSoundOffIsAppliedOnTheFirstFrame) {
    // Stored before Start(), so this fails if the first frame writes its default of 1 over a
    // choice the player has made.
    engine.Prefs().SetInt("sounds", 0);
    Start();
    Step();
    EXPECT_EQ(engine.Prefs().GetInt("sounds"), 0);
    EXPECT_FLOAT_EQ(MixerDb(), -80);
    EXPECT_EQ(Sound(), "off:0");
}

TEST_F(MainScriptTest, DamagedSoundValueKeepsTheMixerInRangeAndTheLabel) {
    engine.Prefs().SetInt("sounds", 2);
    Start();
    // A marker text. If it is still there after the first frame, the value 2 picked neither the
    // "on" nor the "off" list.
    menu->settingsSounds->Text()->text = "as built";
    Step();
    EXPECT_FLOAT_EQ(MixerDb(), 0); // 2 x 80 - 80 would be +80 dB
    EXPECT_EQ(Sound(), "as built");
    menu->SetSounds(true); // |2 - 1| = 1
    EXPECT_EQ(engine.Prefs().GetInt("sounds"), 1);
    EXPECT_EQ(Sound(), "on:0");
}

TEST_F(MainScriptTest, CountedTextsSayTheNumbersTheSceneGaveInTheLanguagesPluralForm) {
    // A counted text lists its forms as name:text, parted by "|", with {n} where the number goes.
    // Language 0 follows the Russian rules: 30 takes "many", 22 takes "few" because it ends in 2
    // and is not 12. Language 1 follows the English ones, where 1 takes "one".
    LangSystem::lng.hintDescription1Text[0] = "one:за {n} монету|few:за {n} монеты|many:за {n} монет";
    LangSystem::lng.hintDescription2Text[0] = LangSystem::lng.hintDescription1Text[0];
    LangSystem::lng.dailyBonusDescription[1] = "one:Here is {n} coin|other:Here are {n} coins";
    // The amounts are fields of the menu and not part of the texts, so the same translation works
    // for whatever number the scene sets.
    menu->hint1Coins = 30;
    menu->hint2Coins = 22;
    menu->dailyCoins = 1;
    Start();
    Step();
    menu->ChangeLanguage(0);
    EXPECT_EQ(menu->hintDescription1Text->Text()->text, "за 30 монет");
    EXPECT_EQ(menu->hintDescription2Text->Text()->text, "за 22 монеты");
    menu->ChangeLanguage(1);
    EXPECT_EQ(menu->dailyBonusDescriptionText->Text()->text, "Here is 1 coin");
}

TEST_F(MainScriptTest, ChangeLanguageRewritesEveryMenuTextTheFlagAndTheTiles) {
    Start();
    Step();
    menu->ChangeLanguage(5);
    EXPECT_EQ(engine.Prefs().GetInt("language"), 5);
    // The counted lists pass the same check as the plain ones, because the form name has been
    // taken off by the time the label is written. The list name is streamed out to tell which row
    // failed.
    for (const auto& s : singles)
        EXPECT_EQ((menu->*(s.field))->Text()->text, std::string(s.list) + ":5") << s.list;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(menu->hintText[i]->Text()->text, "hintText:5");
        EXPECT_EQ(menu->yesText[i]->Text()->text, "yesText:5");
        EXPECT_EQ(menu->noText[i]->Text()->text, "noText:5");
        EXPECT_EQ(menu->continueText[i]->Text()->text, "continueText:5");
    }
    EXPECT_EQ(menu->languageImage->Image()->sprite->name, "flag5");
    EXPECT_EQ(Sound(), "on:5");
    // A tile's name is the pack list's entry for the language followed by the pack's number in its
    // own series, so the ids 1 and 101 both end in 1.
    EXPECT_EQ(menu->content->Child(0).GetComponent<PackParam>()->Name(), "packNames:5 1");
    EXPECT_EQ(menu->content->Child(1).GetComponent<PackParam>()->Name(), "premiumPackNames:5 1");
}

TEST_F(MainScriptTest, ALanguageMenuChoiceSwitchesTheLanguageAndClosesTheMenu) {
    Element& languageMenu = Root().AddChild("languageMenu");
    // Tap() works on screen positions, so the buttons need real areas: the menu fills its parent
    // and the grid gives each button a cell of 300 x 60.
    languageMenu.Stretch();
    languageMenu.AddGrid().cellSize = {300, 60};
    for (int i = 0; i < 8; ++i) {
        Element& b = languageMenu.AddChild("language:" + std::to_string(i));
        b.AddButton();
        // The position in languageChoices is the language index the button stands for, so the push
        // order must match the order of the language lists. The vector is filled before Start().
        menu->languageChoices.push_back(&b);
    }
    menu->languageMenu = &languageMenu;
    Start();
    Step();
    // Tap() returns the name of the element that took the tap, which proves that the button was
    // hit and not something lying over it.
    EXPECT_EQ(Tap(languageMenu.Child(6)), "language:6");
    EXPECT_EQ(engine.Prefs().GetInt("language"), 6);
    EXPECT_EQ(menu->menuText->Text()->text, "menuText:6");
    EXPECT_FALSE(languageMenu.ActiveSelf());
}

TEST_F(MainScriptTest, ShortLanguageListsAndBadIndexesFallBackInsteadOfReadingPastTheTable) {
    // One entry where the other lists have eight: index 3 lies past its end and must give an empty
    // text, while index 0 still finds "only one".
    LangSystem::lng.menuText = {"only one"};
    Start();
    Step();
    menu->ChangeLanguage(3);
    EXPECT_EQ(menu->menuText->Text()->text, "");
    menu->ChangeLanguage(-1); // a damaged preference: the English entry, no flag
    EXPECT_EQ(menu->settingsText->Text()->text, "settingsText:1");
    EXPECT_EQ(menu->languageImage->Image()->sprite, nullptr);
    // Going back to a valid index brings the text back, so the bad one left nothing broken behind.
    menu->ChangeLanguage(0);
    EXPECT_EQ(menu->menuText->Text()->text, "only one");
}

TEST_F(MainScriptTest, WebPagesOpenOnlyWebAddresses) {
    menu->vkUrl = "https://vk.com/scratchword";
    menu->rateUrl = "file:///etc/passwd";
    Start();
    Step();
    // Both pages are asked for, but one address reaches the backend. The file address is refused
    // and logged.
    menu->OpenVK();
    menu->OpenRateApp();
    EXPECT_EQ(backend.openedUrls, (std::vector<std::string>{"https://vk.com/scratchword"}));
    // An assert, because calling back() on an empty list is undefined.
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "the app store page setting is not a web address; not opened");
    // An empty setting is a case of its own with its own message, so the log tells a forgotten
    // address from a wrong one.
    menu->rateUrl.clear();
    menu->OpenRateApp();
    EXPECT_EQ(LogLines().back(), "no web address set for the app store page");
    EXPECT_EQ(backend.openedUrls.size(), 1u);
}

TEST_F(MainScriptTest, ButtonSoundPlaysTheClickOnce) {
    auto& sounds = menu->GetElement().AddComponent<PlaySounds>();
    // The clip has a name and no sound data, which is enough here: Played() is compared by name.
    sounds.buttonSound = std::make_shared<const SoundClip>(SoundClip{"click", nullptr});
    Start();
    Step();
    sounds.PlayButtonSound();
    EXPECT_EQ(Played(), (std::vector<std::string>{"click"}));
    EXPECT_FLOAT_EQ(engine.Sound().Played().back().volume, 1);
}

// The grid layout on real screens: the canvas-bounds component decides `scale` from the screen, the
// menu reads it on its first frame.
TEST(PackGridLayout, FollowsTheScreenWidthAndTheSafeArea) {
    // The expected numbers fit a canvas 1280 units high at scale 1 and 720 wide at scale 0, with
    // cells 200 wide. 1536 x 2048 is 960 units wide: 4 columns take 800, and the remaining 160
    // over 5 gaps gives 32. 1200 x 1920 is 800 wide, so 4 columns leave no gap. A safe bottom of
    // 63 pixels is 63 x 1280 / 1920 = 42 units, which replaces the bottom gap of 30 and is not
    // added to it.
    struct Case {
        int width, height;
        float safeBottom;
        int scale, columns, gap, bottomPadding;
    };
    const Case cases[] = {
        {1080, 1920, 0, 1, 3, 30, 30}, {1080, 1920, 63, 1, 3, 30, 42}, {1080, 2340, 0, 0, 3, 30, 30},
        {1536, 2048, 0, 1, 4, 32, 32}, {1200, 1920, 0, 1, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // All cases share the same expectation lines, so the trace names the screen that failed.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " safe " +
                     std::to_string(c.safeBottom));
        // A new backend and engine for each screen. The backend is declared first because the
        // engine works on it and has to be destroyed before it.
        HeadlessBackend backend;
        // The safe area is x, y, width and height. A bottom inset of 63 on a screen 1920 high
        // moves y up to 63 and leaves a height of 1857.
        ScreenInfo screen{c.width, c.height, {0, c.safeBottom, float(c.width), c.height - c.safeBottom}};
        Engine engine(backend, screen, 1);
        engine.Root().AddComponent<SetCanvasBounds>();
        Element& grid = engine.Root().AddChild("content");
        grid.AddGrid().cellSize = {200, 250};
        MainScript& menu = engine.Root().AddChild("controller").AddComponent<MainScript>();
        // The grid is the one element wired up here, so the menu's first frame also has to manage
        // with its label fields unset.
        menu.content = &grid;
        engine.CreateComponents();
        engine.RunFrame(1.0f / 60);
        ASSERT_NE(SetCanvasBounds::Instance, nullptr);
        EXPECT_EQ(SetCanvasBounds::Instance->scale, c.scale);
        EXPECT_EQ(menu.Layout().columns, c.columns);
        EXPECT_EQ(grid.Grid()->columnCount, c.columns);
        EXPECT_FLOAT_EQ(grid.Grid()->spacing.x, c.gap);
        EXPECT_FLOAT_EQ(grid.Grid()->spacing.y, c.gap);
        EXPECT_EQ(grid.Grid()->padding.top, c.gap);
        EXPECT_EQ(grid.Grid()->padding.bottom, c.bottomPadding);
    }
}

TEST(PackGridLayout, WidthComesFromTheScreenShapeOnlyWhenTheCanvasFollowsTheHeight) {
    // One screen with both scales: 1200 x 1280 / 1920 = 800 when the canvas follows the height,
    // and a fixed 720 when it follows the width. At 720 a fourth column of 200 no longer fits.
    ScreenInfo screen{1200, 1920, {0, 0, 1200, 1920}};
    EXPECT_NEAR(MainScript::ComputeGridLayout(screen, 1).width, 800, 1e-3);
    EXPECT_FLOAT_EQ(MainScript::ComputeGridLayout(screen, 0).width, 720);
    EXPECT_EQ(MainScript::ComputeGridLayout(screen, 0).columns, 3);
}

} // namespace
} // namespace sw
