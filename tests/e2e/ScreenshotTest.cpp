// Screenshots through the offscreen renderer: the size of the screen, and a picture, not a blank.
#include "GameProcess.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"

#include <gtest/gtest.h>

#include <set>

namespace sw::test {
namespace {

using nlohmann::json;

// Runs the game binary once per screen shape, saves one PNG of the menu and one of a level, then
// decodes both and checks their size and how many colours they hold. A shape feeds the command
// line as text and the expected size as numbers, so the two halves of an entry must agree.
struct Shape {
    std::string screen, safeArea;
    int width, height;
};

TEST(Screenshot, MenuAndLevelAtEveryScreenShape) {
    for (const Shape& shape :
         {Shape{"1080x1920", "0,0,1080,1920", 1080, 1920}, Shape{"1080x2340", "0,0,1080,2250", 1080, 2340},
          Shape{"1536x2048", "0,0,1536,2048", 1536, 2048}}) {
        auto dir = TempDir("shot");
        GameSession game({"--data-dir", dir, "--lang", "fr", "--seed", "2", "--stats-url",
                          "http://127.0.0.1:9/", "--screen", shape.screen, "--safe-area", shape.safeArea});
        game.Send(json{{"op", "step"}, {"frames", 2}});
        json menu = game.Send(json{{"op", "screenshot"}, {"path", dir + "/menu.png"}});
        game.Send(json{{"op", "tap"}, {"name", "pack:1"}});
        // The tap opens the pack through a fade of 0.3 s; half a second outlasts it, so the level
        // itself is in the picture.
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        json level = game.Send(json{{"op", "screenshot"}, {"path", dir + "/level.png"}});
        if (menu["ok"] == false && menu["error"] == "this build has no offscreen renderer")
            GTEST_SKIP() << "built without SDL";
        ASSERT_EQ(menu["ok"], true) << menu.dump();
        ASSERT_EQ(level["ok"], true) << level.dump();
        for (const char* name : {"/menu.png", "/level.png"}) {
            auto bytes = ReadWholeFile(dir + name);
            ASSERT_TRUE(bytes) << name;
            auto png = DecodePng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
            ASSERT_TRUE(png) << name;
            // The picture covers the whole screen, not the safe area: the second shape must give
            // 2340 rows although its safe area is 2250 high.
            EXPECT_EQ(png->width(), shape.width) << shape.screen;
            EXPECT_EQ(png->height(), shape.height) << shape.screen;
            // A real screen has many colours; a blank or single-colour one has a handful.
            std::set<uint32_t> colours;
            const uint8_t* d = png->Data();
            // One pixel in 97 is enough: 1080 = 11 * 97 + 13, so the sampled columns shift from
            // row to row.
            for (int i = 0; i < png->width() * png->height(); i += 97)
                colours.insert(uint32_t(d[i * 4]) << 16 | uint32_t(d[i * 4 + 1]) << 8 | d[i * 4 + 2]);
            EXPECT_GT(colours.size(), 200u) << shape.screen << name;
        }
    }
}

} // namespace
} // namespace sw::test
