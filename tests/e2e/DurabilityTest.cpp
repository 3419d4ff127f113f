// The data folder under a disk that fills up and frees again: the game plays on, tells the player
// once, retries, and a quit that still cannot save says so and fails.
#include "GameProcess.h"
#include "platform/FileSystem.h"
#include "services/ScriptedHttpServer.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace sw::test {
namespace {

// A small tmpfs of its own, so that "disk full" is real and touches nothing else.
class SmallDisk {
  public:
    // Mounting a tmpfs needs privileges the test run may lack, so a failure is kept in why_
    // instead of failing the test; callers check Mounted() before using the folder.
    explicit SmallDisk(const std::string& size) : dir_(TempDir("disk")) {
        const std::string options = "size=" + size + ",mode=0700";
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    // The detached unmount takes the mount out of the tree even if a process still holds a file in
    // it. Without a successful mount there is nothing to undo, so the call is skipped.
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::string& Dir() const { return dir_; }
    // Takes every free byte with a filler file.
    void Fill() {
        // A fatal assertion here returns from Fill() only; the calling test goes on with the
        // failure recorded.
        std::FILE* f = std::fopen((dir_ + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        static const std::string block(64 * 1024, 'x');
        // A short write is the sign that the disk is full. With 3 MB that comes after at most 48
        // blocks of 64 KB, fewer by what the game has already stored.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
        // The last partial page: single bytes until nothing more fits.
        f = std::fopen((dir_ + "/filler2").c_str(), "wb");
        if (f) {
            // The flush after each byte matters: without it stdio would take bytes into its own
            // buffer and report success although the disk has no room for them.
            while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
            }
            std::fclose(f);
        }
    }
    // Both fillers were closed by Fill(), so unlinking them gives their space back at once; an
    // open handle would keep it taken.
    void Free() {
        ::unlink((dir_ + "/filler").c_str());
        ::unlink((dir_ + "/filler2").c_str());
    }

  private:
    std::string dir_, why_;
    bool mounted_ = false;
};

// Reads name and value from lines of the form kind, tab, name, tab, value, and drops the kind. A
// missing file gives an empty map, and a name that occurs twice keeps its last value.
std::map<std::string, std::string> PrefsFile(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::ifstream in(dir + "/prefs.txt");
    std::string line;
    while (std::getline(in, line)) {
        // For "i\tcoins\t500" a is 1 and b is 7, so the name is the 5 characters from index 2 and
        // the value is "500". With no tab at all, a + 1 wraps to 0 and the second search fails
        // too, so the line is skipped.
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            out[line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
    }
    return out;
}

// Taps the tiles that spell the rest of the word (hint letters already in place are skipped), then
// lets the level end.
void SpellTheRest(GameSession& game) {
    // The state is read once, before the first tap. Tiles tapped later still look active in this
    // copy, so the used flags are what keeps a double letter from tapping the same tile twice.
    nlohmann::json level = game.Send(std::string(R"({"op":"state"})"))["level"];
    std::vector<bool> used(level["pool"].size(), false);
    const std::string word = level["word"];
    for (size_t i = 0; i < level["slots"].size(); ++i) {
        if (level["slots"][i]["filled"]) continue;
        // The word is indexed by byte, which matches the slots only when each letter is one byte
        // long; the size comparison guards that, and the callers start the game in English.
        const std::string want = level["slots"].size() == word.size() ? std::string(1, word[i]) : "";
        for (size_t k = 0; k < used.size(); ++k)
            if (!used[k] && level["pool"][k]["active"] && level["pool"][k]["label"] == want) {
                used[k] = true;
                game.Send(nlohmann::json{{"op", "tap"}, {"name", "letter:" + std::to_string(k)}});
                break;
            }
    }
    game.Send(std::string(R"({"op":"step","seconds":3})"));
}

// A JSON null counts as an empty list here, so the answer is then false.
bool Contains(const nlohmann::json& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Both rounds share the path up to the full disk and the failed commit, and part only at the quit:
// one frees the space first, the other does not.
TEST(Durability, ADiskFullAtALevelEndIsRetriedAndAQuitThatStillCannotSaveFails) {
    for (const bool spaceComesBack : {true, false}) {
        SCOPED_TRACE(spaceComesBack ? "space comes back before quit" : "the disk stays full");
        // Declared before the session, so it is destroyed after it: the game has ended by the time
        // its disk is unmounted, also when an assertion leaves the round early.
        SmallDisk disk("3m");
        // The skip leaves the whole test, not just this round, since the second mount would fail
        // for the same reason.
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.Why() << ")";
        const std::string data = disk.Dir() + "/data";
        // The error file lies outside the small disk; on it, the message about the failed save
        // would itself find no space.
        const std::string err = TempDir("stderr") + "/stderr.txt";
        GameSession game({"--data-dir", data, "--pack", "1", "--seed", "9", "--lang", "en", "--ads", "none",
                          "--stats-url", "http://127.0.0.1:9/"},
                         err);
        game.Send(std::string(R"({"op":"step","seconds":1})"));
        // The stroke and the pause come before the snapshot of the files, so that there is a saved
        // state to compare with; before.at("coins") throws if prefs.txt was not written by then.
        game.Send(std::string(R"({"op":"drag","on":"cover","points":[[0.2,0.2],[0.8,0.3],[0.5,0.7]]})"));
        game.Send(std::string(R"({"op":"pause"})"));
        game.Send(std::string(R"({"op":"resume"})"));
        const auto before = PrefsFile(data);
        // The level must still be unsolved on disk, or finding pack1 there after the quit would
        // prove nothing.
        ASSERT_EQ(before.count("pack1"), 0u);
        const int coinsBefore = std::stoi(before.at("coins"));

        // Filled before the last letters are tapped, so the save at the level's end is the one
        // that meets the full disk.
        disk.Fill();
        SpellTheRest(game);
        // The commit runs in the background: frames go on until the game has seen it fail.
        nlohmann::json s;
        std::string log; // the snapshot's log holds the lines since the previous one
        // Each turn steps one frame and then sleeps 10 ms, giving the background work real time as
        // well as game time. The sleeps add up to at most 5 s; if the notice never shows, the
        // checks below report it.
        for (int i = 0; i < 500; ++i) {
            game.Send(std::string(R"({"op":"step","frames":1})"));
            s = game.Send(std::string(R"({"op":"state"})"));
            log += s["log"].dump();
            if (Contains(s["visible"], "saveNotice")) break;
            usleep(10000);
        }
        // The game's own state has the solved level while the file does not: progress stays in
        // memory until a save succeeds.
        EXPECT_EQ(s["prefs"]["pack1"], 1) << "the game plays on";
        EXPECT_TRUE(Contains(s["visible"], "saveNotice")) << "the player is told";
        EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
        // The whole map is compared, so a commit that got only some of the entries through would
        // show as well.
        EXPECT_EQ(PrefsFile(data), before) << "the failed commit left the old files";

        // The space must be back before the quit is sent, because the save made while quitting is
        // the retry under test.
        if (spaceComesBack) disk.Free();
        game.Send(std::string(R"({"op":"quit"})"));
        // Finish() waits for the process to end, so the error text and the files read below are
        // final.
        const int status = game.Finish();
        std::ifstream e(err);
        const std::string stderrText((std::istreambuf_iterator<char>(e)), {});
        const auto after = PrefsFile(data);
        if (spaceComesBack) {
            EXPECT_EQ(status, 0);
            // The count is looked up first because at() throws on a missing key, which would hide
            // the real result behind an exception.
            EXPECT_EQ(after.count("pack1") ? after.at("pack1") : "", "1")
                << "the quit wrote the solved level";
            EXPECT_GT(std::stoi(after.at("coins")), coinsBefore);
            // The stroke's entry belongs to the unfinished level and must not survive once that
            // level is saved as solved.
            EXPECT_EQ(after.count("eraser1"), 0u);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_NE(stderrText.find("progress could not be saved"), std::string::npos) << stderrText;
            EXPECT_EQ(after, before) << "still the old moment, whole";
        }
    }
}

} // namespace
} // namespace sw::test

namespace sw::test {
namespace {

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// game is started on the folder.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each snapshot holds only the log lines since the one before, so the pieces are joined to search
// a whole run. They are joined as JSON text, in which quotes and backslashes are escaped.
std::string AllLog(const GameRun& run) {
    std::string out;
    for (const auto& r : run.replies)
        if (r.contains("log")) out += r["log"].dump();
    return out;
}

// The limits the game holds against what it reads and what it is sent, one case a row.
TEST(Durability, BoundsTable) {
    // The request path picks the behaviour: with "huge" in it the reply is 2 << 20 = 2097152
    // bytes, twice the 1048576 the game accepts; for other paths the connection is left without an
    // answer.
    ScriptedHttpServer server([](const ScriptedHttpServer::Request& r) {
        if (r.path.find("huge") != std::string::npos)
            return ScriptedHttpServer::Reply{200, std::string(2 << 20, '7')};
        return ScriptedHttpServer::Reply{200, "", true}; // never answers
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    const std::string quickSettings = TempDir("settings") + "/settings.json";
    // The address has no "huge" in it, so it leads to the request that is never answered.
    WriteText(quickSettings, R"({"statsUrl":")" + base + R"(","httpTimeoutSeconds":0.5})");

    // One row is one run of the game on a fresh folder. The reply to commands[i] is replies[i],
    // which is why the checks use fixed indexes: adding a command to a row shifts those behind it.
    struct Case {
        const char* what;
        // May be null when the row needs no files.
        std::function<void(const std::string& dir)> prepare; // the data folder before the start
        std::vector<std::string> commands;
        std::vector<std::string> extraArgs;
        std::function<void(const GameRun&, const std::string& dir)> check;
    };
    const std::string state = R"({"op":"state"})";
    const std::string settle = R"({"op":"settle","timeout":5})";
    const Case cases[] = {
        {"a negative stored balance reads as 0, told once",
         [](const std::string& d) { WriteText(d + "/prefs.txt", "i\tcoins\t-50\n"); },
         {state},
         {},
         [](const GameRun& r, const std::string&) {
             EXPECT_EQ(r.replies.at(0)["prefs"]["coins"], 0);
             EXPECT_NE(AllLog(r).find("below 0"), std::string::npos) << AllLog(r);
         }},
        {"a balance beyond 32 bits reads as the maximum, told once",
         [](const std::string& d) { WriteText(d + "/prefs.txt", "i\tcoins\t99999999999\n"); },
         {state},
         {},
         [](const GameRun& r, const std::string&) {
             // The stored 99999999999 does not fit in 32 bits; the result is 2^31 - 1, not the low
             // bits of the number, which could be anything.
             EXPECT_EQ(r.replies.at(0)["prefs"]["coins"], 2147483647);
             EXPECT_NE(AllLog(r).find("beyond the 32-bit range"), std::string::npos) << AllLog(r);
         }},
        {"the daily bonus at the maximum stops there",
         [](const std::string& d) {
             // The balance is 7 below the maximum, so a larger bonus would overflow a plain
             // addition. The stored bonus day lies before the --date of the run, so the bonus is
             // on offer.
             WriteText(d + "/prefs.txt", "i\tcoins\t2147483640\ns\tdcoins\t2026-12-01 00:00:00\n");
         },
         {R"({"op":"step","seconds":1})", R"({"op":"tap","name":"dailyBonusClaim"})",
          R"({"op":"step","seconds":3})", state},
         {"--date", "2026-12-23"},
         [](const GameRun& r, const std::string&) {
             // Shows that the tap reached the claim button; without it the check of the coins
             // could fail for quite another reason.
             EXPECT_EQ(r.replies.at(1)["hit"], "dailyBonusClaim");
             EXPECT_EQ(r.replies.at(3)["prefs"]["coins"], 2147483647);
         }},
        {"prefs.txt as a FIFO is refused with one line, no hang",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/prefs.txt").c_str(), 0600), 0); },
         {state},
         {},
         [](const GameRun& r, const std::string& d) {
             // Opening a FIFO for reading blocks until someone opens it for writing, and nobody
             // does here. The refused file counts as absent, so the game begins with the 30 coins
             // of a first start.
             EXPECT_EQ(r.replies.at(0)["prefs"]["coins"], 30);
             EXPECT_NE(AllLog(r).find("prefs.txt is not a regular file"), std::string::npos) << AllLog(r);
             struct stat st {};
             EXPECT_TRUE(::stat((d + "/prefs.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode))
                 << "the quit's write replaced the FIFO with the file";
         }},
        {"save.json as a FIFO is refused with one line, no hang",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/save.json").c_str(), 0600), 0); },
         {state},
         {},
         [](const GameRun& r, const std::string&) {
             EXPECT_NE(AllLog(r).find("save.json is not a regular file"), std::string::npos) << AllLog(r);
         }},
        {"analytics.jsonl as a FIFO: the start does not wait on it and the game plays",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/analytics.jsonl").c_str(), 0600), 0); },
         {R"({"op":"tap","name":"pack:1"})", R"({"op":"step","seconds":1})",
          R"({"op":"drag","on":"cover","points":[[0.2,0.2],[0.7,0.6]]})", state},
         {},
         [](const GameRun& r, const std::string& d) {
             EXPECT_TRUE(r.replies.at(3)["prefs"].contains("eraser1")) << "the stroke was played";
             struct stat st {};
             // lstat looks at the entry itself. Unlike prefs.txt above, this FIFO must still be in
             // place after the run.
             EXPECT_TRUE(::lstat((d + "/analytics.jsonl").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
         }},
        {"analytics.jsonl as a link is not followed",
         [](const std::string& d) {
             WriteText(d + "/theirs.txt", "theirs\n");
             ASSERT_EQ(::symlink((d + "/theirs.txt").c_str(), (d + "/analytics.jsonl").c_str()), 0);
         },
         {R"({"op":"tap","name":"pack:1"})", R"({"op":"step","seconds":1})", state},
         {},
         [](const GameRun& r, const std::string& d) {
             EXPECT_EQ(r.replies.at(2)["screen"], "level");
             // A line appended through the link would end up in this file, so its unchanged text
             // is the proof.
             EXPECT_EQ(ReadWholeFile(d + "/theirs.txt").value_or(""), "theirs\n");
         }},
        {"a daily bonus day in the future is taken as today",
         [](const std::string& d) {
             WriteText(d + "/prefs.txt", "i\tcoins\t40\ns\tdcoins\t2036-03-01 00:00:00\n");
         },
         {R"({"op":"step","seconds":1})", state},
         {"--date", "2026-03-02"},
         [](const GameRun& r, const std::string&) {
             // Taken literally, the stored day in 2036 would hold the bonus back for ten years. It
             // is moved to the run's day instead, which counts as already claimed: no panel, and
             // the 40 coins stay.
             EXPECT_FALSE(Contains(r.replies.at(1)["visible"], "daylyCoinsPanel"));
             EXPECT_EQ(r.replies.at(1)["prefs"]["dcoins"], "2026-03-02 00:00:00");
             EXPECT_EQ(r.replies.at(1)["prefs"]["coins"], 40);
         }},
        {"a commit record that is not the store's is set aside with one line and the game plays",
         [](const std::string& d) {
             WriteText(d + "/.lock", "");
             WriteText(d + "/.lock.next", "not a lock");
             WriteText(d + "/prefs.txt", "i\tcoins\t70\n");
             // A directory with something in it can be neither opened for writing nor removed by a
             // plain unlink, yet save.json must still get written later in this run.
             ASSERT_TRUE(EnsureDirectory(d + "/save.json.next/inside"));
             // The record names the lock file, which is no part of the saved data. Carrying it out
             // would put .lock.next in the place of .lock.
             WriteText(d + "/store.commit", "commit\n.lock\nsave.json\nend\n");
         },
         {state, R"({"op":"tap","name":"pack:1"})", R"({"op":"step","seconds":1})",
          R"({"op":"drag","on":"cover","points":[[0.2,0.2],[0.7,0.6]]})", R"({"op":"pause"})"},
         {},
         [](const GameRun& r, const std::string& d) {
             const std::string log = AllLog(r);
             EXPECT_NE(log.find("set aside a commit record that is not the store's"), std::string::npos)
                 << log;
             EXPECT_EQ(r.replies.at(0)["prefs"]["coins"], 70);
             EXPECT_EQ(ReadWholeFile(d + "/.lock.next").value_or(""), "not a lock")
                 << "nothing it names moved";
             EXPECT_GT(ReadWholeFile(d + "/save.json").value_or("").size(), 1000u)
                 << "the stroke's cover saved";
         }},
        {"a blank line gets exactly one reply",
         nullptr,
         {"", "   ", state},
         {},
         [](const GameRun& r, const std::string&) {
             // Fatal, because the lines below index the replies; it returns from this lambda only.
             ASSERT_EQ(r.replies.size(), 3u);
             EXPECT_EQ(r.replies[0]["ok"], false);
             EXPECT_EQ(r.replies[1]["ok"], false);
             EXPECT_EQ(r.replies[2]["ok"], true);
         }},
        {"a step's dt outside 0.0001..10 s is refused",
         nullptr,
         {R"({"op":"step","seconds":1,"dt":1e-40})", R"({"op":"step","frames":1,"dt":1e300})",
          R"({"op":"step","seconds":5,"dt":0.0001})", R"({"op":"step","seconds":100000,"dt":0.0001})", state},
         {},
         [](const GameRun& r, const std::string&) {
             ASSERT_EQ(r.replies.size(), 5u);
             EXPECT_EQ(r.replies[0]["ok"], false);
             EXPECT_EQ(r.replies[1]["ok"], false);
             // 0.0001 itself is allowed, and 5 s at that step are 50000 frames. The next command
             // keeps the step but asks for 100000 s, which makes 1000000000 frames and is refused
             // for their number.
             EXPECT_EQ(r.replies[2]["ok"], true);
             EXPECT_EQ(r.replies[3]["ok"], false) << "a billion frames";
             // JSON has no way to write infinity or NaN, so a clock spoiled by the refused steps
             // would not come back as a number.
             EXPECT_TRUE(r.replies[4]["time"].is_number()) << "the clock stays finite";
         }},
        {"a statistics reply over 1 MB is cut and dropped",
         nullptr,
         {R"({"op":"step","seconds":1})", settle, R"({"op":"step","frames":2})", state},
         {"--stats-url", base + "huge/", "--pack", "1"},
         [](const GameRun& r, const std::string&) {
             EXPECT_NE(AllLog(r).find("larger than 1048576 bytes"), std::string::npos) << AllLog(r);
         }},
        {"a server that never answers is timed out by the setting",
         nullptr,
         {R"({"op":"step","seconds":1})", settle, R"({"op":"step","frames":2})", state},
         {"--settings", quickSettings, "--pack", "1"},
         [](const GameRun& r, const std::string&) {
             EXPECT_EQ(r.replies.at(1)["pending"], 0) << "the transfer ended";
             // The first letter is left out so that both "Timed out" and "timed out" match.
             EXPECT_NE(AllLog(r).find("imed out"), std::string::npos) << AllLog(r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TempDir("bounds");
        if (c.prepare) c.prepare(dir);
        std::vector<std::string> args = {"--data-dir", dir, "--lang", "en", "--ads", "none", "--seed", "3"};
        // Rows that bring their own statistics address, directly or in a settings file, must not
        // get the default one too. The others are pointed at a local port, so no run reports to a
        // real server.
        if (std::find(c.extraArgs.begin(), c.extraArgs.end(), "--stats-url") == c.extraArgs.end() &&
            std::find(c.extraArgs.begin(), c.extraArgs.end(), "--settings") == c.extraArgs.end())
            args.insert(args.end(), {"--stats-url", "http://127.0.0.1:9/"});
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        const GameRun run = RunGame(c.commands, args);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText;
        // Stops before the row's check, which reads replies by index.
        ASSERT_EQ(run.replies.size(), c.commands.size()) << "one reply a line";
        c.check(run, dir);
    }
}

// Two copies on one data folder, and a folder the game cannot read: each refused at start with one line.
TEST(Durability, AFolderInUseOrUnreadableIsRefusedAtStart) {
    const std::string dir = TempDir("locked");
    GameSession first({"--data-dir", dir, "--ads", "none", "--stats-url", "http://127.0.0.1:9/"});
    // The reply proves that the first game is up and holds the folder; without waiting for it, the
    // second copy could get there first.
    ASSERT_EQ(first.Send(std::string(R"({"op":"state"})"))["ok"], true);
    const GameRun second = RunGame({R"({"op":"state"})"}, {"--data-dir", dir});
    // The exit code tells the two refusals apart: 2 for a folder in use, 1 further down for one
    // that cannot be read.
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_NE(second.stderrText.find("in use by another copy"), std::string::npos) << second.stderrText;
    // No reply means that the second copy stopped before it took any command.
    EXPECT_TRUE(second.replies.empty());
    first.Send(std::string(R"({"op":"quit"})"));
    EXPECT_EQ(first.Finish(), 0);

    // A .lock this user may only read (left by a run as another user) still locks: the game starts
    // and a second copy is still refused.
    const std::string readOnly = TempDir("readonly-lock");
    WriteText(readOnly + "/.lock", "");
    // Mode 0444 does not stop root, who may write regardless of it, so the owner below is started
    // without the capabilities that allow this.
    ASSERT_EQ(::chmod((readOnly + "/.lock").c_str(), 0444), 0);
    auto asAnotherUser = [] {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    };
    {
        // The hook runs in the child only, so the test process keeps its own rights. Capabilities
        // dropped from the bounding set are lost when the game's binary is executed.
        GameSession owner({"--data-dir", readOnly, "--ads", "none", "--stats-url", "http://127.0.0.1:9/"}, "",
                          asAnotherUser);
        ASSERT_EQ(owner.Send(std::string(R"({"op":"state"})"))["ok"], true)
            << "locked out by a read-only .lock";
        const GameRun other = RunGame({R"({"op":"state"})"}, {"--data-dir", readOnly});
        EXPECT_EQ(other.exitCode, 2) << other.stderrText;
        owner.Send(std::string(R"({"op":"quit"})"));
        EXPECT_EQ(owner.Finish(), 0);
    }

    // A folder holding 500 coins that the game may not read: an error, never a first start with 30.
    const std::string unreadable = TempDir("unreadable");
    WriteText(unreadable + "/prefs.txt", "i\tcoins\t500\n");
    ASSERT_EQ(::chmod((unreadable + "/prefs.txt").c_str(), 0), 0);
    const std::string err = TempDir("stderr") + "/stderr.txt";
    // root reads anything: the game runs without the capabilities that let it.
    GameSession game({"--data-dir", unreadable}, err, [] {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    });
    // A null reply means the game closed its output without answering.
    EXPECT_TRUE(game.Send(std::string(R"({"op":"state"})")).is_null()) << "the game started";
    EXPECT_EQ(game.Finish(), 1);
    std::ifstream e(err);
    const std::string text((std::istreambuf_iterator<char>(e)), {});
    EXPECT_NE(text.find("cannot read the data folder"), std::string::npos) << text;
    ::chmod((unreadable + "/prefs.txt").c_str(), 0600);
}

} // namespace
} // namespace sw::test

namespace sw::test {
namespace {

// The game closed at the win panel: the pack's bonus, owed since the last level's end, is paid at
// the next start, once.
TEST(Durability, APackBonusNotCollectedIsPaidAtTheNextStart) {
    const std::string dir = TempDir("bonus");
    const std::vector<std::string> args = {
        "--data-dir", dir,      "--lang", "en",          "--ads",
        "none",       "--seed", "4",      "--stats-url", "http://127.0.0.1:9/"};
    int levels = 0;
    {
        // This first run only asks how many levels the pack has, so the test does not depend on a
        // fixed number.
        GameSession look(args);
        look.Send(std::string(R"({"op":"tap","name":"pack:1"})"));
        look.Send(std::string(R"({"op":"step","seconds":1})"));
        levels = look.Send(std::string(R"({"op":"state"})"))["level"]["maxLevels"];
        look.Send(std::string(R"({"op":"quit"})"));
        // The game must be gone before prefs.txt is written below, or its save while quitting
        // could replace the prepared file.
        ASSERT_EQ(look.Finish(), 0);
    }
    ASSERT_GT(levels, 0);
    // One level before the end of pack 1.
    WriteText(dir + "/prefs.txt", "i\tcoins\t100\ni\tcomplete\t" + std::to_string(levels - 1) +
                                      "\ni\tpack1\t" + std::to_string(levels - 1) + "\n");
    int coinsAtTheWinPanel = 0;
    {
        GameSession game(args);
        game.Send(std::string(R"({"op":"tap","name":"pack:1"})"));
        game.Send(std::string(R"({"op":"step","seconds":1})"));
        SpellTheRest(game);
        game.Send(std::string(R"({"op":"step","seconds":3})"));
        const nlohmann::json s = game.Send(std::string(R"({"op":"state"})"));
        ASSERT_TRUE(Contains(s["visible"], "winPanel"));
        EXPECT_EQ(s["prefs"]["bonus1"], 1) << "owed from the level's end";
        // Taken while the bonus is still owed, so this sum does not include it yet.
        coinsAtTheWinPanel = s["prefs"]["coins"];
        game.Send(std::string(R"({"op":"quit"})")); // closed without the win panel's button
        ASSERT_EQ(game.Finish(), 0);
    }
    // Both runs expect the same sum. With 200 coins at the win panel, the first start pays up to
    // 230 and the second must find 230, not 260; the log line and the removed bonus1 entry tell
    // the same story.
    for (int run = 0; run < 2; ++run) {
        const GameRun again = RunGame({R"({"op":"state"})"}, args);
        ASSERT_EQ(again.replies.size(), 1u);
        EXPECT_EQ(again.replies[0]["prefs"]["coins"], coinsAtTheWinPanel + 30) << "paid once, run " << run;
        EXPECT_FALSE(again.replies[0]["prefs"].contains("bonus1"));
        EXPECT_EQ(AllLog(again).find("its bonus was not collected") != std::string::npos, run == 0)
            << AllLog(again);
    }
}

} // namespace
} // namespace sw::test
