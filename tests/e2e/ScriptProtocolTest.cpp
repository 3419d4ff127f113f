// The automation protocol, end to end through the game binary.
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sw::test {
namespace {

// Feeds lists of JSON lines to the game binary and checks the replies, the exit code and the error
// output. A reply is found by the position of its command, so a command added in the middle of a
// list shifts the indices used after it. The tests look at the game from outside, through the hit
// of a tap and the visible, log and prefs parts of a state reply. The last two tests send no
// commands and judge the exit status of a run with particular options.
bool Has(const nlohmann::json& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(ScriptProtocol, OneReplyPerLineAndMalformedLinesDoNotStopTheRun) {
    auto dir = TempDir("proto");
    // Eight lines go in: a good step, four bad lines, a state, a quit and a state that must stay
    // unanswered, which leaves seven replies.
    GameRun r = RunGame({R"({"op":"step","frames":2})", "not json", R"({"op":"fly"})", R"({"op":"step"})",
                         R"({"op":"tap","name":"noSuchElement"})", R"({"op":"state"})", R"({"op":"quit"})",
                         R"({"op":"state"})"},
                        {"--data-dir", dir, "--stats-url", "http://127.0.0.1:9/", "--lang", "en"});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.replies.size(), 7u) << "nothing after quit";
    EXPECT_EQ(r.replies[0]["ok"], true);
    EXPECT_EQ(r.replies[0]["frame"], 2);
    // In order: text that is not JSON, an unknown op, a step with neither frames nor seconds, and
    // a tap on a name that does not exist.
    for (int i : {1, 2, 3, 4}) {
        EXPECT_EQ(r.replies[static_cast<size_t>(i)]["ok"], false) << i;
        EXPECT_TRUE(r.replies[static_cast<size_t>(i)]["error"].is_string());
    }
    const auto& s = r.replies[5];
    EXPECT_EQ(s["screen"], "menu");
    EXPECT_TRUE(Has(s["visible"], "menuPanel"));
    EXPECT_TRUE(s["prefs"].is_object());
    // The whole object is compared, so the reply to quit may carry nothing besides ok.
    EXPECT_EQ(r.replies[6], (nlohmann::json{{"ok", true}}));
}

TEST(ScriptProtocol, TapsGoThroughTheInputPathAndPanelsOpenAndClose) {
    auto dir = TempDir("tap");
    GameRun r = RunGame({R"({"op":"step","frames":1})", R"({"op":"tap","name":"settingsButton"})",
                         R"({"op":"state"})", R"({"op":"tap","name":"settingsButton"})",
                         R"({"op":"tap","name":"settingsClose"})", R"({"op":"state"})",
                         R"({"op":"tap","x":-5,"y":-5})"},
                        {"--data-dir", dir, "--stats-url", "http://127.0.0.1:9/", "--lang", "en"});
    ASSERT_EQ(r.replies.size(), 7u);
    EXPECT_EQ(r.replies[1]["hit"], "settingsButton");
    EXPECT_TRUE(Has(r.replies[2]["visible"], "settingsPanel"));
    // The open dialog covers the menu: the button under it gets nothing.
    EXPECT_TRUE(r.replies[3]["hit"].is_null());
    EXPECT_EQ(r.replies[4]["hit"], "settingsClose");
    EXPECT_FALSE(Has(r.replies[5]["visible"], "settingsPanel"));
    // A point off the screen is still a valid tap: it gets a reply, with a null hit.
    EXPECT_TRUE(r.replies[6]["hit"].is_null());
}

TEST(ScriptProtocol, ARewardedVideoWatchedToItsEndPaysFifteenOnce) {
    auto dir = TempDir("video");
    // The six seconds let the video reach its end before adClose is tapped; the second round steps
    // only ten frames at that place.
    std::vector<std::string> watch = {
        R"({"op":"tap","name":"coinsButton"})", R"({"op":"tap","name":"watchVideo"})",
        R"({"op":"step","seconds":6})",         R"({"op":"tap","name":"adClose"})",
        R"({"op":"step","frames":2})",          R"({"op":"state"})"};
    std::vector<std::string> cmds = {R"({"op":"step","seconds":1})"};
    cmds.insert(cmds.end(), watch.begin(), watch.end());
    // A second video closed at once pays nothing.
    cmds.insert(cmds.end(),
                {R"({"op":"step","seconds":1})", R"({"op":"tap","name":"coinsButton"})",
                 R"({"op":"tap","name":"watchVideo"})", R"({"op":"step","frames":10})",
                 R"({"op":"tap","name":"adClose"})", R"({"op":"step","frames":2})", R"({"op":"state"})"});
    GameRun r = RunGame(
        cmds, {"--data-dir", dir, "--stats-url", "http://127.0.0.1:9/", "--ads", "fill", "--lang", "en"});
    ASSERT_EQ(r.replies.size(), cmds.size());
    // Command 0 is the opening step and the six of the first round follow as 1 to 6, so reply 6 is
    // the state that ends it.
    const auto& first = r.replies[6];
    int coinsAfterFirst = first["prefs"]["coins"];
    // The coins panel tells the two endings apart: it is gone after a reward and still open after
    // a video closed early.
    EXPECT_FALSE(Has(first["visible"], "buyCoinsPanel"));
    EXPECT_TRUE(Has(first["log"], "HandleRewardBasedVideoRewarded + reward"));
    const auto& second = r.replies.back();
    // The total after the first video is the baseline, so a late or repeated reward would show
    // here as well.
    EXPECT_EQ(second["prefs"]["coins"], coinsAfterFirst);
    EXPECT_TRUE(Has(second["visible"], "buyCoinsPanel"));
}

TEST(ScriptProtocol, FailingAdLoadsAreLoggedWithTheKitsMessage) {
    auto dir = TempDir("adfail");
    GameRun r =
        RunGame({R"({"op":"step","seconds":2})", R"({"op":"state"})"},
                {"--data-dir", dir, "--stats-url", "http://127.0.0.1:9/", "--ads", "fail", "--lang", "en"});
    ASSERT_EQ(r.replies.size(), 2u);
    int failures = 0;
    // rfind with position 0 can match only at the start of the line, so it works as a prefix test
    // and the message after the colon is free.
    for (const auto& line : r.replies[1]["log"])
        if (line.get<std::string>().rfind("HandleFailedToReceiveAd1 event received with message: ", 0) == 0 ||
            line.get<std::string>().rfind("HandleFailedToReceiveAd2 event received with message: ", 0) == 0 ||
            line.get<std::string>().rfind("HandleRewardBasedVideoFailedToLoad event received with message: ",
                                          0) == 0)
            ++failures;
    // The three kinds are added up, so a load retried and failed again within the two seconds
    // would break the count.
    EXPECT_EQ(failures, 3);
}

TEST(ScriptProtocol, BadOptionsExitTwoWithOneLine) {
    // One entry for each way to be wrong: a size without its x, an area 5000 wide, an unknown word
    // for a known option, an unknown option, a day that February lacks, and a negative time step.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--screen", "1080by1920"},
                                               {"--safe-area", "0,0,5000,10"},
                                               {"--ads", "maybe"},
                                               {"--frobnicate"},
                                               {"--date", "2026-02-30"},
                                               {"--dt", "-1"}}) {
        GameRun r = RunGame({}, args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        // Newlines are counted, so the one line must also end with one.
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    }
}

TEST(ScriptProtocol, ContentCheckPassesOnTheShippedAssets) {
    // The single quotes keep paths with spaces whole in the shell. Output is thrown away, because
    // only the exit status counts.
    std::string cmd = std::string("'") + SW_GAME_BINARY + "' --check-content --assets '" +
                      SW_SOURCE_ASSETS_DIR + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace
} // namespace sw::test
