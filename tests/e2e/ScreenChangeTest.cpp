// The screen changing under a running game (a rotation, a resized window) through the protocol: the
// level keeps its letters, ink and cover and the touch mapping follows the new geometry; a phone turned
// sideways holds the game and, turned back, the level ends as it would have; a tablet on its side plays
// across the screen; and the language menu
// closes by its control and by a tap outside (Escape: WindowPlayTest).
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <tuple>

namespace sw::test {
namespace {

using nlohmann::json;

bool Visible(const json& s, const std::string& name) {
    return std::find(s["visible"].begin(), s["visible"].end(), name) != s["visible"].end();
}

class ScreenChange : public ::testing::Test {
  protected:
    void Open(const std::vector<std::string>& extra = {}) {
        dir = TempDir("screens");
        std::vector<std::string> args{"--data-dir", dir, "--lang",      "en",
                                      "--seed",     "3", "--ads",       "none",
                                      "--pack",     "1", "--stats-url", "http://127.0.0.1:9/"};
        args.insert(args.end(), extra.begin(), extra.end());
        game = std::make_unique<GameSession>(args);
        Step(0.6);
    }
    json Send(const json& c) { return game->Send(c); }
    json Step(double s) { return Send(json{{"op", "step"}, {"seconds", s}}); }
    json State() { return Send(json{{"op", "state"}}); }
    json Resize(int w, int h) { return Send(json{{"op", "resize"}, {"w", w}, {"h", h}}); }
    // A stroke across the cover's middle, in cover coordinates.
    void Stroke(double v) {
        json pts = json::array();
        for (int i = 0; i <= 20; ++i)
            pts.push_back(json::array({0.2 + 0.03 * i, v}));
        ASSERT_EQ(Send(json{{"op", "drag"}, {"on", "cover"}, {"points", pts}})["ok"], true);
    }
    void Spell() { SpellWord(*game); }
    std::string dir;
    std::unique_ptr<GameSession> game;
};

TEST_F(ScreenChange, AResizeDuringALevelKeepsTheLettersTheInkAndTheTouchMapping) {
    Open();
    Stroke(0.3);
    json s = State();
    const double afterOne = s["level"]["ink"];
    ASSERT_LT(afterOne, 1.0);
    const double oneStroke = 1.0 - afterOne;
    EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "letter:0"}})["hit"], "letter:0");
    Step(0.5);
    const json slots = State()["level"]["slots"];

    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1536, 2048}, std::pair{720, 1280}}) {
        ASSERT_EQ(Resize(w, h)["ok"], true);
        Step(0.1);
        s = State();
        EXPECT_EQ(s["screen"], "level") << w << "x" << h;
        EXPECT_EQ(s["level"]["slots"], slots) << w << "x" << h;
        EXPECT_DOUBLE_EQ(s["level"]["ink"].get<double>(), afterOne) << w << "x" << h;
        // The cover's rectangle on screen is where the new layout put it, inside the new screen.
        json l = Send(json{{"op", "layout"}});
        EXPECT_EQ(l["screen"], json::array({w, h}));
        for (const auto& e : l["elements"])
            if (e["name"] == "cover") {
                EXPECT_GE(e["rect"][0].get<double>(), 0);
                EXPECT_LE(e["rect"][0].get<double>() + e["rect"][2].get<double>(), w);
            }
    }
    // The same stroke in cover coordinates spends the same ink on the new geometry: the touch mapping
    // followed the cover.
    Stroke(0.7);
    const double afterTwo = State()["level"]["ink"];
    EXPECT_NEAR(afterOne - afterTwo, oneStroke, oneStroke * 0.02);
}

TEST_F(ScreenChange, AStrokeAfterAResizeToAnotherShapeSpendsWhatItWouldInAGameStartedAtThatShape) {
    // Shapes unlike the 1080 x 1920 start (another aspect), with no way back to it before the stroke.
    for (auto [w, h] : {std::pair{1536, 2048}, std::pair{1920, 1080}, std::pair{720, 1600}}) {
        const std::string shape = std::to_string(w) + "x" + std::to_string(h);
        Open();
        ASSERT_EQ(Resize(w, h)["ok"], true);
        Step(0.1);
        Stroke(0.5);
        const double resized = State()["level"]["ink"];
        Open({"--screen", shape});
        Stroke(0.5);
        const double native = State()["level"]["ink"];
        ASSERT_LT(native, 1.0) << shape;
        EXPECT_NEAR(resized, native, (1.0 - native) * 0.005) << shape;
    }
}

TEST_F(ScreenChange, TurnedSidewaysTheGameIsHeldAndTurnedBackItEndsTheLevelAsItWould) {
    Open({"--screen", "1170x2532", "--safe-area", "0,102,1170,2289", "--touch", "--pixel-ratio", "3"});
    Stroke(0.4);
    const double ink = State()["level"]["ink"];
    Spell();
    Step(0.1); // the word check is running
    ASSERT_EQ(Resize(2532, 1170)["ok"], true);
    Step(2);
    json s = State();
    EXPECT_TRUE(Visible(s, "turnPanel"));
    EXPECT_FALSE(Visible(s, "nextPanel")) << "the level end waits while the phone is sideways";
    EXPECT_TRUE(Send(json{{"op", "tap"}, {"name", "menuButton"}})["hit"].is_null()) << "held: no taps";
    ASSERT_EQ(Resize(1170, 2532)["ok"], true);
    Step(0.5);                                 // the coins fly
    ASSERT_EQ(Resize(1080, 1920)["ok"], true); // and the screen changes again mid-flight
    Step(4);
    s = State();
    EXPECT_FALSE(Visible(s, "turnPanel"));
    EXPECT_TRUE(Visible(s, "nextPanel"));
    EXPECT_EQ(s["level"]["coinsText"], std::to_string(s["prefs"]["coins"].get<int>()));
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    // The reward of the ink left when the word was spelled: the hold spent none of it.
    EXPECT_DOUBLE_EQ(s["level"]["ink"].get<double>(), ink);
    EXPECT_GT(s["prefs"]["coins"].get<int>(), 30);
}

// The layout's entry of the stable name, or null.
const json* Entry(const json& layout, const std::string& name) {
    for (const auto& e : layout["elements"])
        if (e["name"] == name) return &e;
    return nullptr;
}

TEST_F(ScreenChange, ATabletOnItsSidePlaysALevelAcrossTheScreen) {
    // The ink of a stroke across an upright tablet's cover, for the comparison below.
    Open({"--screen", "1536x2048", "--touch", "--pixel-ratio", "2"});
    Stroke(0.5);
    const double upright = State()["level"]["ink"];
    ASSERT_LT(upright, 1.0);

    // An iPad held sideways: the portrait column would make the tiles 42 CSS pixels.
    Open({"--screen", "2048x1536", "--touch", "--pixel-ratio", "2"});
    json l = Send(json{{"op", "layout"}});
    EXPECT_EQ(l["arrangement"], "landscape");
    EXPECT_EQ(l["turned"], false);
    EXPECT_FALSE(Visible(State(), "turnPanel"));
    // The picture on the left beyond the column, the rows on its right; every tile a finger's size.
    const json *card = Entry(l, "pictureCard"), *answer = Entry(l, "slot:0");
    ASSERT_TRUE(card && answer);
    const double stageX = l["stage"][0];
    EXPECT_LT((*card)["rect"][0].get<double>(), stageX);
    EXPECT_LE((*card)["rect"][0].get<double>() + (*card)["rect"][2].get<double>(),
              (*answer)["rect"][0].get<double>());
    int tiles = 0;
    for (const auto& e : l["elements"]) {
        const std::string name = e["name"];
        if (name.rfind("letter:", 0) != 0 && name.rfind("slot:", 0) != 0 && name != "hint1") continue;
        ++tiles;
        EXPECT_GE(std::min(e["rect"][2].get<double>(), e["rect"][3].get<double>()) / 2, 44) << name;
    }
    EXPECT_GT(tiles, 3);

    // A stroke in cover coordinates spends what it spends on an upright tablet: the touch mapping
    // follows the cover to its new place.
    Stroke(0.5);
    EXPECT_NEAR(State()["level"]["ink"].get<double>(), upright, (1.0 - upright) * 0.005);

    // The one-letter hint (30 coins, the first start's coins), then the rest of the word by taps.
    EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "hint1"}})["hit"], "hint1");
    Step(1);
    json s = State();
    ASSERT_EQ(s["level"]["slots"][0]["filled"], true);
    EXPECT_EQ(s["level"]["slots"][0]["green"], true);
    const std::string word = s["level"]["word"];
    const json& pool = s["level"]["pool"];
    std::vector<bool> used(pool.size(), false);
    for (size_t i = 1; i < s["level"]["slots"].size(); ++i) {
        const std::string letter = word.substr(i, 1); // pack 1's English words are plain ASCII
        for (size_t k = 0; k < pool.size(); ++k)
            if (!used[k] && pool[k]["active"] == true && pool[k]["label"] == letter) {
                used[k] = true;
                EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "letter:" + std::to_string(k)}})["hit"],
                          "letter:" + std::to_string(k));
                break;
            }
    }
    Step(4);
    s = State();
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    ASSERT_TRUE(Visible(s, "nextPanel"));
    l = Send(json{{"op", "layout"}});
    for (const char* name : {"nextButton", "answerGlow"})
        EXPECT_TRUE(Entry(l, name)) << name;
    EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "nextButton"}})["hit"], "nextButton");
    Step(1.5);
    s = State();
    EXPECT_EQ(s["level"]["level"], 1);
    EXPECT_EQ(Send(json{{"op", "layout"}})["arrangement"], "landscape");
    Spell();
    Step(4);
    EXPECT_EQ(State()["prefs"]["pack1"], 2);

    // Turned upright and back on the third level: the column, then across the screen again, where a
    // stroke spends what it spent at the start.
    EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "nextButton"}})["hit"], "nextButton");
    Step(1.5);
    for (auto [w, h, arrangement] : {std::tuple{1536, 2048, "column"}, std::tuple{2048, 1536, "landscape"}}) {
        ASSERT_EQ(Resize(w, h)["ok"], true);
        Step(0.1);
        EXPECT_EQ(Send(json{{"op", "layout"}})["arrangement"], arrangement) << w << "x" << h;
    }
    Stroke(0.5);
    EXPECT_NEAR(State()["level"]["ink"].get<double>(), upright, (1.0 - upright) * 0.005);
}

TEST_F(ScreenChange, TheLanguageMenuClosesByItsControlAndByATapOutside) {
    dir = TempDir("screens-lang");
    game = std::make_unique<GameSession>(std::vector<std::string>{"--data-dir", dir, "--lang", "en", "--seed",
                                                                  "3", "--ads", "none", "--stats-url",
                                                                  "http://127.0.0.1:9/"});
    Step(0.2);
    Send(json{{"op", "tap"}, {"name", "settingsButton"}});
    for (const char* how : {"close", "outside"}) {
        EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "languageButton"}})["hit"], "languageButton");
        ASSERT_TRUE(Visible(State(), "languageMenu")) << how;
        if (std::string(how) == "close") {
            EXPECT_EQ(Send(json{{"op", "tap"}, {"name", "languageClose"}})["hit"], "languageClose");
        } else {
            // Near the top edge of the screen, on the shade and not on the card.
            EXPECT_TRUE(Send(json{{"op", "tap"}, {"x", 540}, {"y", 1900}})["hit"].is_null());
        }
        json s = State();
        EXPECT_FALSE(Visible(s, "languageMenu")) << how;
        EXPECT_TRUE(Visible(s, "settingsPanel")) << how;
        EXPECT_EQ(s["prefs"]["language"], 1) << how; // closing chooses nothing
    }
    // A tap on the card between the choices does not close it.
    Send(json{{"op", "tap"}, {"name", "languageButton"}});
    json l = Send(json{{"op", "layout"}});
    for (const auto& e : l["elements"])
        if (e["name"] == "language:0") {
            const double x = e["rect"][0].get<double>() + 4,
                         y = e["rect"][1].get<double>() + e["rect"][3].get<double>() + 8;
            Send(json{{"op", "tap"}, {"x", x}, {"y", y}});
        }
    EXPECT_TRUE(Visible(State(), "languageMenu"));
}

} // namespace
} // namespace sw::test
