// Progress on two devices end to end: two headless games and the real server, linked by a transfer
// code, each playing on while the server is down, and agreeing once it is back.
#include "GameProcess.h"
#include "services/StatsServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sw::test {
namespace {

using nlohmann::json;

// Simulated seconds from a change to its push, and a frame more.
double SyncServiceDelay() {
    return 3 + 1.0 / 60;
}

class Device {
  public:
    Device(const std::string& tag, const std::string& url)
        : dir(TempDir(tag)), game({"--data-dir", dir, "--lang", "en", "--seed", "7", "--stats-url", url,
                                   "--date", "2026-12-23", "--ads", "none"}) {
        Step(0.1);
    }
    json State() { return game.Send(json{{"op", "state"}}); }
    json Step(double seconds) { return game.Send(json{{"op", "step"}, {"seconds", seconds}}); }
    json Tap(const std::string& name) { return game.Send(json{{"op", "tap"}, {"name", name}}); }
    std::string SyncNow() { return game.Send(json{{"op", "syncNow"}})["result"]; }
    std::string Link(const std::string& code) {
        return game.Send(json{{"op", "syncLink"}, {"code", code}})["result"];
    }
    int Coins() { return State()["prefs"]["coins"]; }
    // Opens pack 1, solves its level in progress (a one-letter hint first when asked) and goes back
    // to the menu.
    void SolveLevel(bool hint = false) {
        Tap("pack:1");
        Step(0.5);
        ASSERT_EQ(State()["screen"], "level");
        if (hint) {
            Tap("hint1");
            Step(0.5);
        }
        ASSERT_TRUE(SpellWord(game));
        Step(4);
        Tap("nextButton");
        Step(1);
        Tap("menuButton");
        Step(0.6);
        ASSERT_EQ(State()["screen"], "menu");
    }
    std::string ShowCode() {
        Tap("settingsButton");
        Step(0.1);
        EXPECT_EQ(Tap("syncButton")["hit"], "syncButton");
        Step(0.1);
        json s = State();
        EXPECT_NE(std::find(s["visible"].begin(), s["visible"].end(), "syncPanel"), s["visible"].end());
        const std::string code = s["sync"]["code"];
        Tap("syncClose");
        Tap("settingsClose");
        Step(0.1);
        return code;
    }
    std::string dir;
    GameSession game;
};

// The whole story, on the server started with these options (its database kept over the stop).
void TwoDevicesPlayApart(const std::string& database = "") {
    const std::vector<std::string> serverOptions = {"--sync-rate", "0"};
    StatsServerProcess server;
    ASSERT_TRUE(server.Start(serverOptions, database));

    Device a("sync-a", server.Url());
    EXPECT_EQ(a.State()["sync"], (json{{"code", ""}, {"linked", false}, {"last", "never"}}));
    a.SolveLevel();
    a.SolveLevel();
    const std::string code = a.ShowCode();
    ASSERT_EQ(code.size(), 19u) << code;
    EXPECT_EQ(a.SyncNow(), "ok");
    const int afterTwo = a.Coins();
    EXPECT_GT(afterTwo, 30);

    Device b("sync-b", server.Url());
    EXPECT_EQ(b.Link(code), "linked");
    json s = b.State();
    EXPECT_EQ(s["sync"], (json{{"code", code}, {"linked", true}, {"last", "ok"}}));
    EXPECT_EQ(s["prefs"]["pack1"], 2);
    EXPECT_EQ(s["prefs"]["complete"], 2);
    EXPECT_EQ(s["prefs"]["coins"], afterTwo);
    EXPECT_EQ(s["packs"][0]["percentText"], "20%");
    EXPECT_FALSE(std::filesystem::exists(b.dir + "/before-link")) << "a first start had nothing to keep";

    server.Stop();
    a.SolveLevel();
    const int gainA = a.Coins() - afterTwo;
    EXPECT_EQ(a.SyncNow(), "offline");
    EXPECT_EQ(a.State()["sync"]["last"], "offline");
    b.SolveLevel(true);
    const int gainB = b.Coins() - afterTwo;
    EXPECT_GT(gainA, gainB) << "the hint cost B more than the ink it kept";
    EXPECT_EQ(b.SyncNow(), "offline");

    ASSERT_TRUE(server.Start(serverOptions, database));
    for (Device* d : {&a, &b, &a, &b})
        EXPECT_EQ(d->SyncNow(), "ok");
    for (Device* d : {&a, &b}) {
        s = d->State();
        EXPECT_EQ(s["prefs"]["pack1"], 3);
        EXPECT_EQ(s["prefs"]["complete"], 3);
        EXPECT_EQ(s["prefs"]["coins"], afterTwo + gainA + gainB);
        EXPECT_EQ(s["packs"][0]["percentText"], "30%");
    }
    // What they agreed on is what they keep.
    for (Device* d : {&a, &b}) {
        EXPECT_EQ(d->game.Send(json{{"op", "quit"}})["ok"], true);
        EXPECT_EQ(d->game.Finish(), 0);
    }
    GameSession again({"--data-dir", b.dir, "--lang", "en", "--stats-url", server.Url(), "--ads", "none"});
    again.Send(json{{"op", "step"}, {"seconds", 0.1}});
    s = again.Send(json{{"op", "state"}});
    EXPECT_EQ(s["prefs"]["coins"], afterTwo + gainA + gainB);
    EXPECT_EQ(s["sync"]["linked"], true);
}

TEST(Sync, TwoDevicesPlayApartWhileTheServerIsDownAndAgreeAfterward) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    TwoDevicesPlayApart();
}

// The same on PostgreSQL (every code is fresh, so the database may be shared with other runs).
TEST(Sync, TwoDevicesPlayApartOnPostgres) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    const char* uri = std::getenv("SW_PG_URI");
    if (!uri || !*uri) GTEST_SKIP() << "SW_PG_URI is not set";
    TwoDevicesPlayApart(uri);
}

TEST(Sync, AnUnknownOrMistypedCodeLinksNothingAndChangesNothing) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--sync-rate", "0"}));
    Device a("sync-own", server.Url());
    a.SolveLevel();
    // A hint in the next level, written to the save's journal (not yet folded into save.json).
    a.Tap("pack:1");
    a.Step(0.5);
    a.Tap("hint1");
    a.Step(0.5);
    a.Tap("menuButton");
    a.Step(0.6);
    const json before = a.State()["prefs"];
    for (const auto& [typed, result] : std::vector<std::pair<std::string, std::string>>{
             {"K7QM-3XPA-9DVT-EH2C", "unknown"}, // well formed, nobody's
             {"K7QM-3XPA-9DVT", "bad"},          // too short
             {"K7QM-3XPA-9DVT-EH2O", "bad"},     // a look-alike letter
             {"", "bad"}}) {
        EXPECT_EQ(a.Link(typed), result) << typed;
        json s = a.State();
        EXPECT_EQ(s["prefs"], before) << typed;
        EXPECT_EQ(s["sync"]["linked"], false) << typed;
    }
    EXPECT_FALSE(std::filesystem::exists(a.dir + "/before-link"));

    // A real code replaces this device's own progress, and a copy of the replaced files is kept.
    Device other("sync-other", server.Url());
    const std::string code = other.ShowCode();
    EXPECT_EQ(other.SyncNow(), "ok");
    EXPECT_EQ(a.Link(code), "linked");
    EXPECT_EQ(a.State()["prefs"]["pack1"], 0);
    EXPECT_EQ(a.Coins(), 30);
    EXPECT_TRUE(std::filesystem::exists(a.dir + "/before-link/prefs.txt"));
    std::string kept;
    {
        std::ifstream in(a.dir + "/before-link/save.json");
        std::getline(in, kept, '\0');
    }
    EXPECT_NE(kept.find("\"hint1Count\":1"), std::string::npos) << "the copy holds the hint bought last";
}

TEST(Sync, WithoutAServerTheGamePlaysOnAndSaysOffline) {
    Device a("sync-down", "http://127.0.0.1:9/");
    a.ShowCode();
    a.SolveLevel();
    EXPECT_EQ(a.SyncNow(), "offline");
    EXPECT_EQ(a.Link("K7QM-3XPA-9DVT-EH2C"), "offline");
    json s = a.State();
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    EXPECT_EQ(s["sync"]["last"], "offline");
}

// kill -9 at the moments of an exchange: before the push, with its read or write in flight, and
// after the server took the write but before the game heard back. After a restart nothing the game
// had written is lost and the server's balance is the game's own: no coin made twice.
TEST(Sync, AKillMidSyncLosesNothingAndMakesNoCoinTwice) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--sync-rate", "0"}));
    const std::string dir = TempDir("sync-kill");
    const std::vector<std::string> args = {"--data-dir", dir,           "--lang",     "en",    "--seed",
                                           "7",          "--stats-url", server.Url(), "--ads", "none"};
    std::string code;
    using Moves = std::vector<json>;
    const json frame = {{"op", "step"}, {"frames", 1}}, settle = {{"op", "settle"}, {"timeout", 2}};
    const json toPush = {{"op", "step"}, {"seconds", SyncServiceDelay()}};
    const std::vector<std::pair<const char*, Moves>> kills = {
        {"before the push", {}},
        {"the read in flight", {toPush}},
        {"the write in flight", {toPush, settle, frame}},
        {"written, not yet heard", {toPush, settle, frame, settle}},
        {"heard, merge being applied", {toPush, settle, frame, settle, frame}},
    };
    int expected = -1;
    for (const auto& [when, moves] : kills) {
        GameSession game(args);
        game.Send(json{{"op", "step"}, {"seconds", 0.2}});
        if (code.empty()) {
            game.Send(json{{"op", "tap"}, {"name", "settingsButton"}});
            game.Send(json{{"op", "tap"}, {"name", "syncButton"}});
            code = game.Send(json{{"op", "state"}})["sync"]["code"];
            game.Send(json{{"op", "tap"}, {"name", "syncClose"}});
            game.Send(json{{"op", "tap"}, {"name", "settingsClose"}});
        }
        ASSERT_EQ(game.Send(json{{"op", "syncNow"}})["result"], "ok") << when;
        json s = game.Send(json{{"op", "state"}});
        if (expected >= 0) EXPECT_EQ(s["prefs"]["coins"], expected) << "after the kill " << when;
        // A level solved and written (the pause waits for the disk), then the kill at its moment.
        game.Send(json{{"op", "tap"}, {"name", "pack:1"}});
        game.Send(json{{"op", "step"}, {"seconds", 0.5}});
        ASSERT_TRUE(SpellWord(game)) << when;
        game.Send(json{{"op", "step"}, {"seconds", 4}});
        game.Send(json{{"op", "tap"}, {"name", "nextButton"}});
        game.Send(json{{"op", "step"}, {"seconds", 1}});
        game.Send(json{{"op", "tap"}, {"name", "menuButton"}});
        game.Send(json{{"op", "step"}, {"seconds", 0.6}});
        game.Send(json{{"op", "pause"}});
        game.Send(json{{"op", "resume"}});
        expected = game.Send(json{{"op", "state"}})["prefs"]["coins"];
        for (const json& m : moves)
            game.Send(m);
        game.Kill();
    }
    GameSession game(args);
    game.Send(json{{"op", "step"}, {"seconds", 0.2}});
    ASSERT_EQ(game.Send(json{{"op", "syncNow"}})["result"], "ok");
    json s = game.Send(json{{"op", "state"}});
    EXPECT_EQ(s["prefs"]["coins"], expected);
    EXPECT_EQ(s["prefs"]["pack1"], static_cast<int>(kills.size()));
    // A fresh device sees the server's balance: exactly the game's.
    Device other("sync-kill-other", server.Url());
    EXPECT_EQ(other.Link(code), "linked");
    EXPECT_EQ(other.Coins(), expected);
    EXPECT_EQ(other.State()["prefs"]["pack1"], static_cast<int>(kills.size()));
}

// "Forget my progress on the server" deletes the record and unlinks; the code then links nothing, and
// "Unlink this device" keeps the progress here.
TEST(Sync, ForgettingDeletesTheServersCopyAndUnlinkingKeepsTheProgress) {
    if (!StatsServerProcess::Available()) GTEST_SKIP() << "the statistics server is not built";
    StatsServerProcess server;
    ASSERT_TRUE(server.Start({"--sync-rate", "0"}));
    Device a("sync-forget", server.Url());
    a.SolveLevel();
    const std::string code = a.ShowCode();
    EXPECT_EQ(a.SyncNow(), "ok");
    a.Tap("settingsButton");
    a.Tap("syncButton");
    EXPECT_EQ(a.Tap("syncForget")["hit"], "syncForget");
    a.game.Send(json{{"op", "settle"}, {"timeout", 5}});
    a.Step(0.1);
    json s = a.State();
    EXPECT_EQ(s["sync"], (json{{"code", ""}, {"linked", false}, {"last", "never"}}));
    EXPECT_EQ(std::find(s["visible"].begin(), s["visible"].end(), "syncPanel"), s["visible"].end());
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    Device b("sync-forget-b", server.Url());
    EXPECT_EQ(b.Link(code), "unknown");

    const std::string second = a.ShowCode();
    EXPECT_NE(second, code);
    EXPECT_EQ(a.SyncNow(), "ok");
    a.Tap("settingsButton");
    a.Tap("syncButton");
    EXPECT_EQ(a.Tap("syncUnlink")["hit"], "syncUnlink");
    s = a.State();
    EXPECT_EQ(s["sync"], (json{{"code", ""}, {"linked", false}, {"last", "never"}}));
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    EXPECT_EQ(b.Link(second), "linked") << "unlinking leaves the server's copy";
    EXPECT_EQ(b.State()["prefs"]["pack1"], 1);
}

// The panel's QR code, as a phone's camera would read it off the screen: the browser game's link
// with the code after "#sync=".
TEST(Sync, TheQrCodeOnScreenReadsAsTheLinkWithTheCode) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zbarimg (zbar-tools) not installed";
    Device a("sync-qr", "http://127.0.0.1:9/");
    a.Tap("settingsButton");
    a.Tap("syncButton");
    a.Step(0.1);
    const std::string code = a.State()["sync"]["code"];
    const std::string png = a.dir + "/panel.png";
    ASSERT_EQ(a.game.Send(json{{"op", "screenshot"}, {"path", png}})["ok"], true);
    std::string read;
    if (FILE* p = popen(("zbarimg --quiet --raw '" + png + "' 2>/dev/null").c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            read.append(buf, n);
        pclose(p);
    }
    EXPECT_EQ(read, "https://scratchword.example/play/#sync=" + code + "\n");
}

TEST(Sync, ADamagedSyncFileReadsAsNotLinkedAndLosesNoProgress) {
    std::string dir;
    std::string code;
    {
        Device a("sync-damaged", "http://127.0.0.1:9/");
        dir = a.dir;
        a.SolveLevel();
        code = a.ShowCode();
        EXPECT_EQ(a.game.Send(json{{"op", "quit"}})["ok"], true);
        EXPECT_EQ(a.game.Finish(), 0);
    }
    std::string text;
    {
        std::ifstream in(dir + "/sync.json");
        std::getline(in, text, '\0');
    }
    ASSERT_NE(text.find(code.substr(0, 4)), std::string::npos);
    {
        std::ofstream out(dir + "/sync.json", std::ios::trunc);
        out << text.substr(0, text.size() / 2);
    }
    GameSession again({"--data-dir", dir, "--lang", "en", "--stats-url", "http://127.0.0.1:9/", "--ads",
                       "none", "--verbose"});
    again.Send(json{{"op", "step"}, {"seconds", 0.1}});
    json s = again.Send(json{{"op", "state"}});
    EXPECT_EQ(s["sync"]["linked"], false);
    EXPECT_EQ(s["prefs"]["pack1"], 1);
    bool said = false;
    for (const auto& line : s["log"])
        said = said || line.get<std::string>().find("sync.json is damaged") != std::string::npos;
    EXPECT_TRUE(said) << s["log"].dump();
    for (const auto& line : s["log"])
        EXPECT_EQ(line.get<std::string>().find(code.substr(5, 4)), std::string::npos) << "no code in the log";
}

} // namespace
} // namespace sw::test
