// Spelling the word through real taps on the game binary, in Cyrillic and in Latin.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sw::test {
namespace {

// Tile indices that spell the word, each tile used once, from a snapshot's pool.
std::vector<int> TilesFor(const nlohmann::json& level, const std::vector<std::string>& letters) {
    std::vector<int> out;
    std::vector<bool> used(level["pool"].size(), false);
    for (const auto& l : letters) {
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i] && level["pool"][i]["label"] == l) {
                used[i] = true;
                out.push_back(static_cast<int>(i));
                break;
            }
    }
    return out;
}

struct Spelled {
    nlohmann::json before, afterFill, afterPause;
};

// First run: read the pool. Second run with the same seed: tap the tiles, look right after the last tap
// and after the check's pause.
Spelled Spell(const std::string& lang, const std::vector<std::string>& letters) {
    std::vector<std::string> args = {"--pack", "1",  "--seed",      "42",
                                     "--lang", lang, "--stats-url", "http://127.0.0.1:9/"};
    auto dir = TempDir("spell");
    args.insert(args.end(), {"--data-dir", dir});
    // --pack opens the pack as its tile does: through the fade, which is over after 0.3 s.
    GameRun look = RunGame({R"({"op":"step","seconds":0.5})", R"({"op":"state"})"}, args);
    Spelled s;
    EXPECT_EQ(look.replies.size(), 2u);
    if (look.replies.size() != 2) return s;
    s.before = look.replies[1]["level"];
    std::vector<std::string> cmds = {R"({"op":"step","seconds":0.5})"};
    for (int t : TilesFor(s.before, letters))
        cmds.push_back(R"({"op":"tap","name":"letter:)" + std::to_string(t) + R"("})");
    cmds.push_back(R"({"op":"state"})");
    cmds.push_back(R"({"op":"step","seconds":0.25})");
    cmds.push_back(R"({"op":"state"})");
    auto dir2 = TempDir("spell2");
    args.back() = dir2;
    GameRun play = RunGame(cmds, args);
    EXPECT_EQ(play.replies.size(), cmds.size());
    if (play.replies.size() != cmds.size()) return s;
    for (size_t i = 1; i + 3 < cmds.size(); ++i)
        EXPECT_TRUE(play.replies[i]["hit"].is_string()) << i;
    s.afterFill = play.replies[cmds.size() - 3];
    s.afterPause = play.replies.back();
    return s;
}

TEST(SpellWord, CyrillicWordFillsItsSlotsAndEndsTheLevelAfterThePause) {
    std::vector<std::string> letters = {"С", "О", "Б", "А", "К", "А"};
    Spelled s = Spell("ru", letters);
    ASSERT_TRUE(s.before.is_object());
    EXPECT_EQ(s.before["word"], "СОБАКА");
    EXPECT_EQ(s.before["slots"].size(), 6u);
    EXPECT_EQ(s.before["pool"].size(), 12u); // six letters: twice as many tiles
    ASSERT_TRUE(s.afterFill.is_object());
    for (size_t i = 0; i < letters.size(); ++i)
        EXPECT_EQ(s.afterFill["level"]["slots"][i]["text"], letters[i]);
    // Not yet: the check waits 0.2 s before it compares.
    EXPECT_EQ(s.afterFill["level"]["level"], 0);
    const auto& log = s.afterPause["log"];
    EXPECT_NE(std::find(log.begin(), log.end(), "СОБАКА"), log.end());
    EXPECT_EQ(s.afterPause["level"]["level"], 1);
}

TEST(SpellWord, LatinWordEndsTheLevelOnce) {
    Spelled s = Spell("en", {"D", "O", "G"});
    ASSERT_TRUE(s.afterPause.is_object());
    EXPECT_EQ(s.before["word"], "DOG");
    EXPECT_EQ(s.before["pool"].size(), 10u);
    EXPECT_EQ(s.afterPause["level"]["level"], 1);
    const auto& log = s.afterPause["log"];
    EXPECT_EQ(std::count(log.begin(), log.end(), "level 1 of pack 1 solved"), 1);
}

} // namespace
} // namespace sw::test
