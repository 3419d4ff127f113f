// The comfort switches through the protocol: each one toggled from the settings panel, kept in its own
// file across a restart while prefs.txt keeps exactly its keys, a damaged file read as every switch
// off; large tiles on a 360-pixel phone hold words of 16 letters at 48 CSS pixels or more, and going
// off again gives back the very layout the game had before.
#include "GameProcess.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace sw::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const char* const kPrefs = "i\tcoins\t500\ni\tcomplete\t9\ni\tpack1\t3\ni\tlanguage\t1\ni\tsounds\t1\n"
                           "s\tdcoins\t2026-12-23 00:00:00\n";

std::string Fresh(const std::string& comfort = "") {
    const std::string dir = TempDir("comfort");
    WriteFileAtomic(dir + "/prefs.txt", kPrefs);
    if (!comfort.empty()) WriteFileAtomic(dir + "/comfort.txt", comfort);
    return dir;
}

std::vector<std::string> Args(const std::string& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--data-dir", dir,      "--lang", "en",          "--date",
                               "2026-12-23", "--seed", "3",      "--stats-url", "http://127.0.0.1:9/",
                               "--ads",      "none"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

std::set<std::string> PrefKeys(const std::string& dir) {
    std::set<std::string> keys;
    std::ifstream in(dir + "/prefs.txt");
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a != std::string::npos && b != std::string::npos) keys.insert(line.substr(a + 1, b - a - 1));
    }
    return keys;
}

json Comfort(GameSession& g) {
    return g.Send(json{{"op", "state"}})["comfort"];
}

TEST(Comfort, EachSwitchTogglesIsKeptInItsOwnFileAndSurvivesARestart) {
    const std::string dir = Fresh();
    const std::set<std::string> keysBefore = PrefKeys(dir);
    {
        GameSession g(Args(dir));
        g.Send(json{{"op", "step"}, {"frames", 2}});
        EXPECT_EQ(Comfort(g),
                  (json{{"largeTiles", false}, {"highContrast", false}, {"reducedMotion", false}}));
        g.Send(json{{"op", "tap"}, {"name", "settingsButton"}});
        // One switch at a time: each tap turns exactly its own choice on.
        const std::pair<const char*, const char*> switches[] = {{"largeTilesSwitch", "largeTiles"},
                                                                {"contrastSwitch", "highContrast"},
                                                                {"motionSwitch", "reducedMotion"}};
        json expected{{"largeTiles", false}, {"highContrast", false}, {"reducedMotion", false}};
        for (const auto& [button, field] : switches) {
            EXPECT_EQ(g.Send(json{{"op", "tap"}, {"name", button}})["hit"], button);
            expected[field] = true;
            EXPECT_EQ(Comfort(g), expected) << button;
        }
        EXPECT_EQ(g.Finish(), 0);
    }
    std::string text;
    ASSERT_EQ(ReadFileStatus(dir + "/comfort.txt", text), ReadStatus::Ok);
    EXPECT_EQ(text, "largeTiles\t1\nhighContrast\t1\nreducedMotion\t1\n");
    EXPECT_EQ(PrefKeys(dir), keysBefore) << "prefs.txt keeps exactly the game's keys";

    // A restart reads them back, and a second tap turns one off again.
    GameSession g(Args(dir));
    g.Send(json{{"op", "step"}, {"frames", 2}});
    EXPECT_EQ(Comfort(g), (json{{"largeTiles", true}, {"highContrast", true}, {"reducedMotion", true}}));
    g.Send(json{{"op", "tap"}, {"name", "settingsButton"}});
    g.Send(json{{"op", "tap"}, {"name", "contrastSwitch"}});
    EXPECT_EQ(Comfort(g), (json{{"largeTiles", true}, {"highContrast", false}, {"reducedMotion", true}}));
    EXPECT_EQ(g.Finish(), 0);
    ASSERT_EQ(ReadFileStatus(dir + "/comfort.txt", text), ReadStatus::Ok);
    EXPECT_EQ(text, "largeTiles\t1\nhighContrast\t0\nreducedMotion\t1\n");
}

TEST(Comfort, ADamagedFileReadsAsEverySwitchOffWithOneLogLine) {
    const std::string cases[] = {
        "garbage",
        "largeTiles\t2\nhighContrast\t0\nreducedMotion\t0\n",                    // not a switch value
        "largeTiles\t1\nhighContrast\t1\n",                                      // a switch missing
        "largeTiles\t1\nlargeTiles\t1\nhighContrast\t1\nreducedMotion\t1\n",     // one twice
        "largeTiles 1\nhighContrast 1\nreducedMotion 1\n",                       // no tabs
        std::string("largeTiles\t1\0\nhighContrast\t1\nreducedMotion\t1\n", 44), // a stray byte
    };
    for (const std::string& c : cases) {
        const std::string dir = Fresh(c);
        GameSession g(Args(dir));
        g.Send(json{{"op", "step"}, {"frames", 2}});
        const json s = g.Send(json{{"op", "state"}});
        EXPECT_EQ(s["comfort"],
                  (json{{"largeTiles", false}, {"highContrast", false}, {"reducedMotion", false}}))
            << c;
        int lines = 0;
        for (const auto& l : s["log"])
            if (l.get<std::string>().find("comfort.txt") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << c << s["log"].dump();
        // The next change writes a sound file again.
        g.Send(json{{"op", "tap"}, {"name", "settingsButton"}});
        g.Send(json{{"op", "tap"}, {"name", "motionSwitch"}});
        EXPECT_EQ(g.Finish(), 0);
        std::string text;
        ReadFileStatus(dir + "/comfort.txt", text);
        EXPECT_EQ(text, "largeTiles\t0\nhighContrast\t0\nreducedMotion\t1\n") << c;
    }
    // Not a file at all: the game starts with every switch off.
    const std::string dir = Fresh();
    fs::create_directory(dir + "/comfort.txt");
    GameSession g(Args(dir));
    g.Send(json{{"op", "step"}, {"frames", 2}});
    EXPECT_EQ(Comfort(g), (json{{"largeTiles", false}, {"highContrast", false}, {"reducedMotion", false}}));
}

// The widest any answer slot gets, frame by frame, from the right word's last tap through the level
// end's pulse (about two seconds), and the slot's width before it.
std::pair<double, double> SlotWidthsThroughTheLevelEnd(const std::string& comfort) {
    const std::string dir = Fresh(comfort);
    GameSession g(Args(dir, {"--pack", "1"}));
    g.Send(json{{"op", "step"}, {"seconds", 0.6}});
    auto slotWidth = [&g] {
        double widest = 0;
        const json layout = g.Send(json{{"op", "layout"}});
        for (const auto& e : layout["elements"])
            if (e["name"].get<std::string>().rfind("slot:", 0) == 0)
                widest = std::max(widest, e["rect"][2].get<double>());
        return widest;
    };
    const double before = slotWidth();
    SpellWord(g);
    double widest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        g.Send(json{{"op", "step"}, {"frames", 1}});
        widest = std::max(widest, slotWidth());
    }
    EXPECT_EQ(g.Send(json{{"op", "state"}})["prefs"]["pack1"], 4) << "the level was solved";
    return {before, widest};
}

TEST(Comfort, WithReducedMotionTheSolvedWordDoesNotPulse) {
    const auto [plainBefore, plainWidest] =
        SlotWidthsThroughTheLevelEnd("largeTiles\t0\nhighContrast\t0\nreducedMotion\t0\n");
    ASSERT_GT(plainBefore, 0);
    EXPECT_GT(plainWidest, plainBefore * 1.1) << "without the switch the slots pulse";
    const auto [before, widest] =
        SlotWidthsThroughTheLevelEnd("largeTiles\t0\nhighContrast\t0\nreducedMotion\t1\n");
    EXPECT_EQ(before, plainBefore);
    EXPECT_EQ(widest, before) << "with reduced motion no slot grows";
}

// The rects of the level screen's buttons, by name.
std::map<std::string, json> Buttons(GameSession& g) {
    std::map<std::string, json> out;
    const json layout = g.Send(json{{"op", "layout"}});
    for (const auto& e : layout["elements"])
        if (e["kind"] == "button") out[e["name"]] = e["rect"];
    return out;
}

TEST(Comfort, LargeTilesHoldSixteenLettersOnA360PixelPhoneAndGoOffToTheSameLayout) {
    // A pack whose one level is a word of 16 letters, the longest the game takes.
    const std::string assets = TempDir("longword");
    for (const auto& entry : fs::directory_iterator(SW_SOURCE_ASSETS_DIR))
        if (entry.path().filename() != "packs.json")
            fs::create_symlink(entry.path(), assets + "/" + entry.path().filename().string());
    const std::string word = "ABCDEFGHIJKLMNOP";
    std::string line;
    for (int i = 0; i < 8; ++i)
        line += (i ? "/" : "") + word;
    WriteFileAtomic(assets + "/long.txt", line + "\n");
    WriteFileAtomic(assets + "/packs.json",
                    R"([{"id":1,"premium":false,"minCompleteLevels":0,"words":"long.txt",
        "pictures":["packs/1/01.png"],"image":"packs/1/tile.png"}])");
    const std::string dir = Fresh();
    WriteFileAtomic(dir + "/prefs.txt",
                    "i\tcoins\t500\ni\tlanguage\t1\ni\tsounds\t1\ns\tdcoins\t2026-12-23 00:00:00\n");
    // 1080 x 2400 at 3 pixels per CSS pixel: a phone 360 CSS pixels wide.
    GameSession g(Args(
        dir, {"--assets", assets, "--screen", "1080x2400", "--pixel-ratio", "3", "--touch", "--pack", "1"}));
    g.Send(json{{"op", "step"}, {"seconds", 1}});
    const std::map<std::string, json> plain = Buttons(g);
    ASSERT_TRUE(plain.count("slot:15")) << "the level did not open";
    // Leaves the level, flips the switch in the settings, opens the pack again (its level afresh).
    auto toggleAndReopen = [&g] {
        g.Send(json{{"op", "tap"}, {"name", "menuButton"}});
        g.Send(json{{"op", "step"}, {"seconds", 1}});
        g.Send(json{{"op", "tap"}, {"name", "settingsButton"}});
        g.Send(json{{"op", "tap"}, {"name", "largeTilesSwitch"}});
        g.Send(json{{"op", "tap"}, {"name", "settingsClose"}});
        g.Send(json{{"op", "tap"}, {"name", "pack:1"}});
        g.Send(json{{"op", "step"}, {"seconds", 1}});
    };

    toggleAndReopen();
    ASSERT_EQ(Comfort(g)["largeTiles"], true);
    const std::map<std::string, json> large = Buttons(g);
    std::vector<std::string> controls{"clear", "hint1", "hint2"};
    for (int i = 0; i < 16; ++i)
        controls.push_back("slot:" + std::to_string(i)), controls.push_back("letter:" + std::to_string(i));
    auto overlap = [](const json& a, const json& b) {
        const double w =
            std::min(a[0].get<double>() + a[2].get<double>(), b[0].get<double>() + b[2].get<double>()) -
            std::max(a[0].get<double>(), b[0].get<double>());
        const double h =
            std::min(a[1].get<double>() + a[3].get<double>(), b[1].get<double>() + b[3].get<double>()) -
            std::max(a[1].get<double>(), b[1].get<double>());
        return w > 1 && h > 1;
    };
    for (const std::string& name : controls) {
        ASSERT_TRUE(large.count(name)) << name;
        const json& r = large.at(name);
        EXPECT_GE(std::min(r[2].get<double>(), r[3].get<double>()) / 3, 48) << name;
        EXPECT_GE(r[0].get<double>(), 0) << name;
        EXPECT_LE(r[0].get<double>() + r[2].get<double>(), 1080) << name;
        for (const std::string& other : controls)
            if (other > name) {
                EXPECT_FALSE(overlap(r, large.at(other))) << name << " over " << other;
            }
        EXPECT_FALSE(overlap(r, large.at("menuButton"))) << name;
    }

    // Off again: exactly the layout of before.
    toggleAndReopen();
    ASSERT_EQ(Comfort(g)["largeTiles"], false);
    EXPECT_EQ(Buttons(g), plain);

    // On once more, and the large level plays: the word spelled in order solves it.
    toggleAndReopen();
    SpellWord(g);
    g.Send(json{{"op", "step"}, {"seconds", 4}});
    EXPECT_EQ(g.Send(json{{"op", "state"}})["prefs"]["pack1"], 1);
}

} // namespace
} // namespace sw::test
