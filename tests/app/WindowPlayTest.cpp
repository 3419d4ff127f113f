// A level played with mouse events through the SDL window backend (dummy video driver, no display),
// and with the keyboard: the same game the window shows, driven the way a desktop player drives it.
#include "app/Game.h"
#include "app/GameScene.h"
#include "app/KeyboardPlay.h"
#include "app/SyncService.h"
#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlText.h"
#include "support/TempFolders.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sw {
namespace {

class WindowPlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override { Start("en", "1"); }
    void Start(const char* lang, const char* pack) {
        game.reset();
        const std::string dir = test::TempFolders::Make("sw-window");
        ASSERT_FALSE(dir.empty());
        const char* argv[] = {"scratchword",
                              "--data-dir",
                              dir.c_str(),
                              "--lang",
                              lang,
                              "--seed",
                              "9",
                              "--pack",
                              pack,
                              "--ads",
                              "none",
                              "--stats-url",
                              "http://127.0.0.1:9/",
                              "--assets",
                              SW_SOURCE_ASSETS_DIR};
        std::string error;
        auto options = ParseOptions(static_cast<int>(std::size(argv)), argv, error);
        ASSERT_TRUE(options) << error;
        auto window =
            SdlBackend::Create(options->screen, 3, std::string(SW_SOURCE_ASSETS_DIR) + "/fonts", error);
        ASSERT_TRUE(window) << error;
        backend = window.get();
        game = Game::Create(*options, std::move(window), error);
        ASSERT_TRUE(game) << error;
        Run(0.5); // the pack-open fade
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            backend->PumpEvents(game->GetEngine());
            game->Frame(1.0f / 60);
        }
    }
    // A mouse click at the element's centre, in window points (from the top-left, a third of the pixels).
    void Click(const std::string& name) {
        Engine& e = game->GetEngine();
        Rect r = e.ScreenRect(*e.Find(name));
        int x = static_cast<int>((r.x + r.width / 2) / 3);
        int y = static_cast<int>((1920 - (r.y + r.height / 2)) / 3);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event ev{};
            ev.type = type;
            ev.button.x = x, ev.button.y = y, ev.button.button = SDL_BUTTON_LEFT;
            SDL_PushEvent(&ev);
        }
        Run(1.0f / 60);
    }
    LevelScript& Level() { return *game->Scene().Level(); }
    std::vector<int> TilesForWord() {
        std::vector<int> out;
        std::vector<bool> used(Level().LettersChar().size(), false);
        for (const auto& letter : Level().Letters())
            for (size_t k = 0; k < used.size(); ++k)
                if (!used[k] && Level().LettersChar()[k] == letter) {
                    used[k] = true;
                    out.push_back(static_cast<int>(k));
                    break;
                }
        return out;
    }

    SdlBackend* backend = nullptr;
    std::unique_ptr<Game> game;
};

TEST_F(WindowPlayTest, MouseClicksSpellTheWordAndEndTheLevel) {
    ASSERT_EQ(Level().Word(), "DOG");
    for (int t : TilesForWord())
        Click("letter:" + std::to_string(t));
    EXPECT_EQ(Level().AnswerWord(), "");
    Run(0.3f);
    EXPECT_EQ(Level().AnswerWord(), "DOG");
    EXPECT_EQ(Level().Level(), 1);
    EXPECT_EQ(game->GetEngine().Prefs().GetInt("coins"), 36);
}

// Through the key map both shells use.
TEST_F(WindowPlayTest, KeysTypeLettersTakeThemBackAndLeaveTheLevel) {
    KeyboardPlay keys(game->Scene());
    keys.OnKey({"d"});
    keys.OnKey({"7"}); // no tile carries it: nothing
    Run(0.1f);
    keys.OnKey({"o"});
    Run(0.1f);
    EXPECT_EQ(Level().AnswerIDs()[0] >= 0 && Level().AnswerIDs()[1] >= 0, true);
    keys.OnKey({"", Key::Backspace});
    Run(0.1f);
    EXPECT_GE(Level().AnswerIDs()[0], 0);
    EXPECT_EQ(Level().AnswerIDs()[1], -1);
    keys.OnKey({"", Key::Escape});
    Run(0.5f);
    EXPECT_TRUE(game->Scene().Elements().menuPanel->ActiveInHierarchy());
    EXPECT_EQ(KeyboardPlay::UpperLetter("ё"), "Ё");
    EXPECT_EQ(KeyboardPlay::UpperLetter("é"), "É");
}

// The sync panel's code field takes the keys while it is open; a code that is not whole links
// nothing, and says so in the player's language.
TEST_F(WindowPlayTest, KeysTypeATransferCodeIntoTheSyncPanel) {
    KeyboardPlay keys(game->Scene());
    keys.OnKey({"", Key::Escape});
    Run(0.5f);
    Click("settingsButton");
    Engine& e = game->GetEngine();
    EXPECT_EQ(e.Find("syncButton")->Child(0).Text()->text, "Play on another device");
    Click("syncButton");
    ASSERT_TRUE(e.Find("syncPanel")->ActiveInHierarchy());
    const std::string code = e.Find("syncCode")->Text()->text;
    EXPECT_EQ(code.size(), 19u) << code;
    EXPECT_TRUE(e.Find("syncQr")->ActiveInHierarchy());
    for (const char* k : {"k", "7", "q", "m", "-", "3", "x", "?", "p"})
        keys.OnKey({k});
    keys.OnKey({"", Key::Backspace});
    EXPECT_EQ(e.Find("syncField")->Text()->text, "K7QM-3X");
    const std::string prefsBefore = e.Prefs().ToText();
    Click("syncEnter");
    EXPECT_EQ(e.Find("syncResult")->Text()->text, "That is not a whole code.");
    EXPECT_EQ(e.Prefs().ToText(), prefsBefore);
    EXPECT_EQ(game->Scene().Sync().State().code, code) << "the device keeps its own code";
    Click("syncClose");
    EXPECT_FALSE(e.Find("syncPanel")->ActiveInHierarchy());
}

// The window resized to a wide shape (640 x 360 points: 1920 x 1080 screen pixels at scale 3): the game
// is the portrait column in the middle, and Backspace takes back the last letter (it once tapped the
// tile lying over the slot instead).
TEST_F(WindowPlayTest, AWideWindowKeepsTheLevelAndBackspaceTakesBackTheLastLetter) {
    KeyboardPlay keys(game->Scene());
    keys.OnText("d");
    keys.OnText("o");
    Run(0.2f);
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    ev.window.windowID = SDL_GetWindowID(backend->Window());
    ev.window.data1 = 640;
    ev.window.data2 = 360;
    SDL_PushEvent(&ev);
    Run(0.1f);
    Engine& e = game->GetEngine();
    ASSERT_EQ(e.Screen().width, 1920);
    ASSERT_EQ(e.Screen().height, 1080);
    EXPECT_EQ(e.StageRect().width, 810); // 3 : 4 of the height
    EXPECT_EQ(e.StageRect().x, 555);
    EXPECT_GE(Level().AnswerIDs()[0], 0);
    EXPECT_GE(Level().AnswerIDs()[1], 0);
    keys.OnBackspace();
    Run(0.3f);
    EXPECT_GE(Level().AnswerIDs()[0], 0);
    EXPECT_EQ(Level().AnswerIDs()[1], -1);
    EXPECT_EQ(Level().AnswerIDs()[2], -1);
}

// A keyboard without accents still spells CAFÉ: a plain `e` places the É when the pool has no E.
TEST_F(WindowPlayTest, APlainLetterPlacesItsAccentedTileWhenThePoolHasNoPlainOne) {
    Start("fr", "108");
    ASSERT_EQ(Level().Word(), "CAFÉ");
    const auto& pool = Level().LettersChar();
    const bool plainE = std::find(pool.begin(), pool.end(), "E") != pool.end();
    KeyboardPlay keys(game->Scene());
    for (const char* c : {"c", "a", "f", "e"})
        keys.OnText(c);
    Run(0.05f);
    const int last = Level().AnswerIDs()[3];
    ASSERT_GE(last, 0);
    // With a plain E in the pool the key means that tile; otherwise the accented one.
    EXPECT_EQ(pool[static_cast<size_t>(last)], plainE ? "E" : "É");
    EXPECT_EQ(KeyboardPlay::BaseLetter("Ê"), "E");
    EXPECT_EQ(KeyboardPlay::BaseLetter("ç"), "C");
    EXPECT_EQ(KeyboardPlay::BaseLetter("Ё"), "Е");
    EXPECT_EQ(KeyboardPlay::BaseLetter("Й"), "Й"); // a letter of its own, not an accented И
    EXPECT_EQ(KeyboardPlay::BaseLetter("Œ"), "Œ");
}

// Escape at the level's end (its menu button hidden) leaves the level; on the menu it asks whether
// to quit: Escape again says no, the yes button asks the shell to close.
TEST_F(WindowPlayTest, EscapeLeavesAnEndedLevelAndOnTheMenuAsksToQuit) {
    for (int t : TilesForWord())
        Click("letter:" + std::to_string(t));
    Run(2.5f);
    const SceneElements& el = game->Scene().Elements();
    ASSERT_EQ(Level().Level(), 1);
    ASSERT_FALSE(el.level->menuButton->ActiveInHierarchy());
    KeyboardPlay keys(game->Scene());
    keys.OnEscape();
    Run(0.6f);
    ASSERT_TRUE(el.menuPanel->ActiveInHierarchy());
    EXPECT_FALSE(el.levelPanel->ActiveInHierarchy());
    keys.OnEscape();
    Run(0.05f);
    EXPECT_TRUE(el.quitPanel->ActiveInHierarchy());
    EXPECT_EQ(el.labels.quitTitle->Text()->text, "Quit the game?");
    keys.OnEscape();
    Run(0.05f);
    EXPECT_FALSE(el.quitPanel->ActiveInHierarchy());
    EXPECT_FALSE(game->GetEngine().QuitAsked());
    keys.OnEscape();
    Run(0.05f);
    Click("quitYes");
    EXPECT_TRUE(game->GetEngine().QuitAsked());
    // A page cannot close its tab: there Escape on the menu asks nothing.
    el.quitPanel->SetActive(false);
    KeyboardPlay page(game->Scene(), /*canQuit=*/false);
    page.OnEscape();
    EXPECT_FALSE(el.quitPanel->ActiveInHierarchy());
}

// Beside each other on the level's end, "Продолжить" and the longer "Поделиться" are drawn at one size.
TEST_F(WindowPlayTest, TheLevelEndsButtonsShareOneTextSize) {
    Start("ru", "1");
    auto text = std::make_shared<SdlText>(nullptr, std::string(SW_SOURCE_ASSETS_DIR) + "/fonts");
    game->GetEngine().GetBackend().textImage = [text](const TextRequest& r) { return text->Pixels(r); };
    for (int t : TilesForWord())
        Click("letter:" + std::to_string(t));
    Run(4.0f);
    const SceneElements& el = game->Scene().Elements();
    ASSERT_EQ(Level().AnswerWord(), Level().Word());
    ASSERT_TRUE(el.level->nextPanel->ActiveInHierarchy());
    const TextPart& next = *el.level->nextButton->Child(0).Text();
    const TextPart& share = *game->GetEngine().Find("shareButton")->Child(0).Text();
    EXPECT_EQ(share.text, "Поделиться");
    EXPECT_GT(share.fontSize, 0);
    EXPECT_FLOAT_EQ(next.fontSize, share.fontSize);
    // And the shared size fits the narrower button's word on one line.
    TextRequest r{share.text, static_cast<int>(share.fontSize), 100000, 100000, true, false, false};
    const auto natural = text->Pixels(r);
    ASSERT_TRUE(natural.has_value());
    EXPECT_LE(natural->width(), 200 - 24);
}

TEST_F(WindowPlayTest, EscapeClosesTheLanguageMenuAndTheWheelScrollsThePackGrid) {
    KeyboardPlay keys(game->Scene());
    keys.OnEscape(); // leaves the level
    Run(0.6f);
    const SceneElements& el = game->Scene().Elements();
    ASSERT_TRUE(el.menuPanel->ActiveInHierarchy());
    el.languageMenu->SetActive(true);
    Run(1.0f / 60);
    // The language in use (English, index 1) is marked; the others look alike.
    const Color english = el.languageChoices[1]->Image()->color,
                russian = el.languageChoices[0]->Image()->color;
    EXPECT_FALSE(english == russian);
    EXPECT_TRUE(russian == el.languageChoices[2]->Image()->color);
    keys.OnEscape();
    Run(0.1f);
    EXPECT_FALSE(el.languageMenu->ActiveInHierarchy());

    // Three notches towards the user over the grid move the packs up; back again they return.
    Element& content = *el.packGrid;
    const float top = content.anchoredPosition.y;
    SDL_WarpMouseInWindow(backend->Window(), 180, 400);
    for (int dy : {-3, 3}) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        ev.wheel.windowID = SDL_GetWindowID(backend->Window());
        ev.wheel.y = dy;
        ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&ev);
        Run(0.05f);
        if (dy < 0) {
            EXPECT_GT(content.anchoredPosition.y, top);
        }
    }
    EXPECT_FLOAT_EQ(content.anchoredPosition.y, top);
}

} // namespace
} // namespace sw
