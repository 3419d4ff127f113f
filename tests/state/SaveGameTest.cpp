// The save owner: first start, loading, damaged and short files, whole-file
// saves in order, and a kill at any moment leaving a file that parses.

#include "state/SaveGame.h"
#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PreferencesFile.h"
#include "platform/headless/HeadlessBackend.h"
#include "state/SaveCodec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sw {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, removed afterwards.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern then
        // holds the real name. If it fails the path is empty.
        std::string pattern = (fs::temp_directory_path() / "sw-save-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return JoinPath(path_, name); }

  private:
    std::string path_;
};

// One run of the game as far as the save file goes: an engine and a SaveGame on a data folder.
struct GameRun {
    explicit GameRun(const std::string& dataDir, bool background = true) : engine(backend, ScreenInfo{}, 7) {
        save = &engine.Root().AddChild("save").AddComponent<SaveGame>();
        save->dataDir = dataDir;
        save->writeInBackground = background;
        engine.CreateComponents();
        // The covers read from the file are decoded in the background: these tests read them.
        save->TakeCovers();
    }
    HeadlessBackend backend;
    Engine engine;
    SaveGame* save;
};

const std::string kFreshEntry = R"({"bytes":[0],"hint1Count":0,"isHint2":0,"language":0})";

std::string FreshJson() {
    std::string s = R"({"sheets":[)";
    for (int i = 0; i < 20; ++i)
        s += (i ? "," : "") + kFreshEntry;
    s += R"(],"premiumSheets":[)";
    for (int i = 0; i < 10; ++i)
        s += (i ? "," : "") + kFreshEntry;
    return s + "]}";
}

TEST(SaveGameTest, FirstStartHasTheFreshRecordAndSavesItByteForByte) {
    TempDir dir;
    GameRun run(dir.Path());
    EXPECT_EQ(run.save->FileDirectory(), dir.File("save.json"));
    EXPECT_EQ(run.save->save, saveFile::Fresh());
    EXPECT_FALSE(FileExists(dir.File("save.json"))) << "nothing is written before the first save";
    EXPECT_TRUE(run.engine.GetLog().Lines().empty());
    run.save->SaveSheets();
    ASSERT_TRUE(run.save->Flush());
    EXPECT_FALSE(FileExists(dir.File("save.json"))) << "nothing changed, nothing written";
    // A hint bought and taken back leaves the record fresh: written whole, byte for byte.
    run.save->save.SheetFor(3)->hint1Count = 1;
    run.save->SaveSheets();
    run.engine.RunFrame(1.0f / 60);
    run.save->save.SheetFor(3)->hint1Count = 0;
    run.save->SaveSheets();
    run.engine.Pause(true);
    EXPECT_EQ(ReadWholeFile(dir.File("save.json")).value_or(""), FreshJson());
}

TEST(SaveGameTest, ChangesSurviveARestart) {
    TempDir dir;
    {
        GameRun run(dir.Path());
        sheetsSave& sheet = *run.save->save.SheetFor(104);
        sheet.bytes.assign(100, 42);
        sheet.hint1Count = 2;
        sheet.language = 5;
        run.save->save.SheetFor(20)->isHint2 = 1;
        run.save->SaveSheets();
        run.engine.Quit(); // waits for the write
    }
    GameRun again(dir.Path());
    EXPECT_EQ(again.save->save.SheetFor(104)->bytes, std::vector<uint8_t>(100, 42));
    EXPECT_EQ(again.save->save.SheetFor(104)->hint1Count, 2);
    EXPECT_EQ(again.save->save.SheetFor(104)->language, 5);
    EXPECT_EQ(again.save->save.SheetFor(20)->isHint2, 1);
    EXPECT_EQ(again.save->save.SheetFor(1)->bytes, std::vector<uint8_t>{0});
}

TEST(SaveGameTest, ShortArraysArePaddedAndLongOnesCut) {
    TempDir dir;
    std::string longPremium;
    // hint1Count repeats the index, so premiumSheets[9] holding 9 proves that the first ten were
    // kept and 10 and 11 dropped.
    for (int i = 0; i < 12; ++i)
        longPremium += std::string(i ? "," : "") + R"({"bytes":[1,2],"hint1Count":)" + std::to_string(i) +
                       R"(,"isHint2":0,"language":0})";
    ASSERT_TRUE(WriteFileAtomic(
        dir.File("save.json"),
        R"({"sheets":[{"bytes":[7],"hint1Count":3,"isHint2":1,"language":2}],"premiumSheets":[)" +
            longPremium + "]}"));
    GameRun run(dir.Path());
    const saveFile& s = run.save->save;
    ASSERT_EQ(s.sheets.size(), 20u);
    ASSERT_EQ(s.premiumSheets.size(), 10u);
    EXPECT_EQ(s.sheets[0].bytes, std::vector<uint8_t>{7});
    EXPECT_EQ(s.sheets[0].hint1Count, 3);
    EXPECT_EQ(s.sheets[1], sheetsSave{});
    EXPECT_EQ(s.sheets[19], sheetsSave{});
    EXPECT_EQ(s.premiumSheets[9].hint1Count, 9);
    EXPECT_TRUE(run.engine.GetLog().Lines().empty());
}

TEST(SaveGameTest, DamagedFileLeavesTheFreshRecordWithOneLogLineAndIsReplaced) {
    // None of these texts holds an entry that differs from a fresh one and still parses, so the
    // expected record is fresh in every case. The string of zero bytes needs its explicit length,
    // as a plain literal would end at the first one.
    const std::string damaged[] = {
        "",
        "{",
        std::string("\0\0\0", 3),
        R"({"sheets":[{"bytes":[300]}],"premiumSheets":[]})",
        FreshJson().substr(0, FreshJson().size() / 2), // cut short
        "[1,2,3]",
    };
    for (const std::string& text : damaged) {
        TempDir dir;
        ASSERT_TRUE(WriteFileAtomic(dir.File("save.json"), text));
        GameRun run(dir.Path());
        EXPECT_EQ(run.save->save, saveFile::Fresh()) << text.substr(0, 40);
        EXPECT_EQ(run.engine.GetLog().Lines().size(), 1u) << text.substr(0, 40);
        run.save->SaveSheets();
        run.save->Flush();
        EXPECT_EQ(ReadWholeFile(dir.File("save.json")).value_or(""), FreshJson());
    }
}

TEST(SaveGameTest, SavesLandInOrderAndTheNewestWins) {
    TempDir dir;
    GameRun run(dir.Path());
    sheetsSave& sheet = *run.save->save.SheetFor(1);
    for (int i = 0; i < 50; ++i) {
        sheet.bytes.assign(20000 + i, static_cast<uint8_t>(i));
        sheet.hint1Count = i;
        run.save->SaveSheets();
    }
    // A synchronous save after background ones must not be overtaken by them.
    run.save->writeInBackground = false;
    // Only hint1Count changes here, so the length stays 20000 + 49 = 20049 from the last pass of
    // the loop, which the final check expects next to 77.
    sheet.hint1Count = 77;
    // With writeInBackground off the file must be complete on return, after any queued write, so
    // no Flush follows.
    run.save->SaveSheets();
    saveFile onDisk;
    ASSERT_TRUE(ReadSaveJson(ReadWholeFile(dir.File("save.json")).value_or(""), onDisk));
    EXPECT_EQ(onDisk.SheetFor(1)->hint1Count, 77);
    EXPECT_EQ(onDisk.SheetFor(1)->bytes.size(), 20049u);
}

TEST(SaveGameTest, PauseWaitsForThePendingSave) {
    TempDir dir;
    GameRun run(dir.Path());
    run.save->save.SheetFor(7)->bytes.assign(3'000'000, 9);
    run.save->SaveSheets();
    // Three million values of 9 make about 6 MB of text, so the write is likely still running
    // here. There is no Flush: Pause itself has to wait.
    run.engine.Pause(true);
    saveFile onDisk;
    ASSERT_TRUE(ReadSaveJson(ReadWholeFile(dir.File("save.json")).value_or(""), onDisk));
    EXPECT_EQ(onDisk.SheetFor(7)->bytes.size(), 3'000'000u);
}

TEST(SaveGameTest, FailedWriteKeepsTheRecordAndTheNextSaveTriesAgain) {
    TempDir dir;
    const std::string folder = JoinPath(dir.Path(), "data");
    ASSERT_TRUE(EnsureDirectory(folder));
    GameRun run(folder, false);
    fs::remove_all(folder); // the folder is gone: the write cannot happen
    run.save->save.SheetFor(2)->hint1Count = 4;
    run.save->SaveSheets();
    EXPECT_EQ(run.engine.GetLog().Lines().size(), 1u);
    EXPECT_EQ(run.save->save.SheetFor(2)->hint1Count, 4);
    ASSERT_TRUE(EnsureDirectory(folder));
    // The record is the same as in the failed save, so the owner must not treat that text as
    // already written.
    run.save->SaveSheets();
    saveFile onDisk;
    ASSERT_TRUE(ReadSaveJson(ReadWholeFile(JoinPath(folder, "save.json")).value_or(""), onDisk));
    EXPECT_EQ(onDisk.SheetFor(2)->hint1Count, 4);
}

TEST(SaveGameTest, TempFilesOfKilledWritesAreRemovedAtStart) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.File("save.json.tmp.AbC123"), "half a save"));
    ASSERT_TRUE(WriteFileAtomic(dir.File("other.txt"), "not ours"));
    GameRun run(dir.Path());
    // The clean-up goes by the temp name of the save file and runs while the components are
    // created; other files in the folder stay.
    EXPECT_FALSE(fs::exists(dir.File("save.json.tmp.AbC123")));
    EXPECT_TRUE(fs::exists(dir.File("other.txt")));
}

TEST(SaveGameTest, WithoutADataFolderTheRecordStaysInMemory) {
    GameRun run("");
    run.save->save.SheetFor(3)->hint1Count = 1;
    run.save->SaveSheets();
    EXPECT_TRUE(run.save->FileDirectory().empty());
    // An empty folder must not turn into a relative path that would put the file in the working
    // directory.
    EXPECT_FALSE(FileExists("save.json"));
}

// --- Kill at any moment ------------------------------------------------------------

// The record of save number g: every entry carries g, and a cover-sized
// byte pattern derived from it, so a mix of two saves cannot pass for one.
saveFile Generation(int g) {
    saveFile s = saveFile::Fresh();
    int n = 0;
    for (auto* list : {&s.sheets, &s.premiumSheets})
        for (sheetsSave& e : *list) {
            // Lengths run from 40000 to 52000 in steps of 1000. For g = 1 the first entry has 7 %
            // 13 = 7, so 47000 bytes, and the last, with n = 29, has 36 % 13 = 10, so 50000.
            // Everything follows from g, so the parent can rebuild the record it expects from that
            // number alone.
            e.bytes.resize(40000 + static_cast<size_t>((g * 7 + n) % 13) * 1000);
            for (size_t j = 0; j < e.bytes.size(); ++j)
                e.bytes[j] = static_cast<uint8_t>(g * 31 + n + j);
            e.hint1Count = g;
            ++n;
        }
    return s;
}

// The child: saves ever newer records, and sets a preference, frame after
// frame, until it is killed.
[[noreturn]] void SaveForever(const std::string& dir, int progress) {
    alarm(30); // never outlive a parent that failed to kill
    HeadlessBackend backend;
    Engine engine(backend, ScreenInfo{}, 1);
    PreferencesFile::Attach(engine, engine.AttachStore(dir, DataFiles::All()), DataFiles::kPrefs);
    SaveGame& save = engine.Root().AddChild("save").AddComponent<SaveGame>();
    save.dataDir = dir;
    engine.CreateComponents();
    // Go on from what this run loaded, as the game would.
    for (int g = save.save.sheets[0].hint1Count + 1;; ++g) {
        save.save = Generation(g);
        save.SaveSheets();
        engine.Prefs().SetInt("generation", g);
        engine.RunFrame(1.0f / 60);
        const char one = 1;
        if (write(progress, &one, 1) != 1) _exit(2);
    }
}

TEST(SaveGameTest, KillAtAnyMomentLeavesTheOldOrTheNewFile) {
    TempDir dir;
    std::mt19937 rng(20240611);
    int lastGeneration = 0;
    int rounds = 0;
    int changes = 0;
    for (int round = 0; round < 24; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            SaveForever(dir.Path(), pipeFds[1]);
        }
        close(pipeFds[1]);
        // Let the child get into its loop (two saves handed over), then kill it at a random moment.
        char buf[2];
        size_t got = 0;
        while (got < 2) {
            const ssize_t n = read(pipeFds[0], buf, 2 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A commit of every entry writes thirty journal files (or, past the bound, the whole file), each
        // durably: the kill lands anywhere within a few of them.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own";

        // What the next start reads: "save.json" and the journal beside it.
        saveFile onDisk;
        {
            GameRun start(dir.Path());
            onDisk = start.save->save;
        }
        const int g = onDisk.sheets[0].hint1Count;
        if (g == 0) {
            EXPECT_EQ(lastGeneration, 0) << "a save, once written, never disappears";
            EXPECT_EQ(onDisk, saveFile::Fresh());
            continue;
        }
        ASSERT_EQ(onDisk, Generation(g)) << "round " << round << ": not one whole save";
        EXPECT_GE(g, lastGeneration) << "an older save replaced a newer one";
        changes += g != lastGeneration;
        lastGeneration = g;
        ++rounds;

        std::optional<std::string> prefs = ReadWholeFile(dir.File("prefs.txt"));
        if (prefs) {
            Preferences p;
            EXPECT_EQ(p.FromText(*prefs), 0) << "round " << round << ": a damaged preferences file";
        }
    }
    EXPECT_GT(rounds, 10) << "too few kills landed after a first save to mean anything";
    EXPECT_GT(changes, 2) << "the saves should have moved on between kills";
}

} // namespace
} // namespace sw

namespace sw {
namespace {

// A damaged spot costs only the entries it touches; the rest loads, and the damaged file is kept.
TEST(SaveGameTest, ADamagedFileKeepsEveryEntryThatParses) {
    saveFile good = saveFile::Fresh();
    // The first, a middle and the last pack of sheets, and both ends of premiumSheets. hint1Count
    // becomes 2 or 3 here, not the fresh 0.
    for (int pack : {1, 5, 20, 101, 110}) {
        sheetsSave& e = *good.SheetFor(pack);
        e.bytes.assign(40, static_cast<uint8_t>(pack));
        e.hint1Count = pack % 3 + 1;
        e.isHint2 = pack % 2;
        e.language = 2;
    }
    const std::string text = WriteSaveJson(good);
    auto replaceIn = [&](int pack, const std::string& from, const std::string& to) {
        // Within the entry of pack: its text starts at the n-th '{"bytes"'.
        const int index = pack < 100 ? pack - 1 : 20 + pack - 101;
        size_t at = 0;
        // Pack 5 has index 4 and pack 110 index 29. Each search after the first starts one
        // character further on, or it would find the same entry again.
        for (int i = 0; i <= index; ++i)
            at = text.find("{\"bytes\"", at + (i ? 1 : 0));
        std::string out = text;
        const size_t hit = out.find(from, at);
        // The match is the first one at or after the start of the entry, so from must occur inside
        // it; if it is nowhere after that point, hit is npos and replace throws.
        out.replace(hit, from.size(), to);
        return out;
    };
    const std::string cover5 = std::string("[") + "5," + "5";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> lost; // packs whose entry comes back fresh
    };
    // The last case finds pack 20 by length: its entry is 171 characters, so 200 back from the end
    // of sheets lies inside pack 19's entry, past its opening, and the next '{"bytes"' is pack
    // 20's. The cut then falls 30 characters in, among the cover bytes. Other cover lengths in
    // good could shift this. The first two cases lose no entry but still count as damage.
    const Case cases[] = {
        {"a trailing byte", text + "x", {}},
        {"the last byte cut", text.substr(0, text.size() - 1), {}},
        {"1.5 in the last entry",
         replaceIn(110, "\"hint1Count\":" + std::to_string(110 % 3 + 1), "\"hint1Count\":1.5"),
         {110}},
        {"256 in one cover", replaceIn(5, "5,5,5", "5,256,5"), {5}},
        {"a cut inside pack 20's entry",
         text.substr(0, text.find("{\"bytes\"", text.find("],\"premiumSheets\"") - 200) + 30),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(WriteFileAtomic(dir.File("save.json"), c.text));
        GameRun run(dir.Path());
        saveFile want = good;
        for (int p : c.lost)
            *want.SheetFor(p) = sheetsSave{};
        // Matched by the text of what, so renaming that case means changing this too. Its lost
        // list is empty, and the packs are added here.
        if (std::string(c.what).find("cut inside") != std::string::npos) {
            // Everything from pack 20's entry on is beyond the cut.
            for (int p : {20, 101, 110})
                *want.SheetFor(p) = sheetsSave{};
        }
        EXPECT_EQ(run.save->save, want);
        ASSERT_EQ(run.engine.GetLog().Lines().size(), 1u);
        EXPECT_NE(run.engine.GetLog().Lines()[0].find("save.json.damaged"), std::string::npos)
            << run.engine.GetLog().Lines()[0];
        EXPECT_EQ(ReadWholeFile(dir.File("save.json.damaged")).value_or(""), c.text);
        run.save->SaveSheets();
        ASSERT_TRUE(run.save->Flush());
        EXPECT_EQ(ReadWholeFile(dir.File("save.json")).value_or(""), WriteSaveJson(want)) << "repaired";
        EXPECT_EQ(ReadWholeFile(dir.File("save.json.damaged")).value_or(""), c.text) << "kept beside";
    }
}

} // namespace
} // namespace sw
