// The preferences store kept in a file: loading what can be read, flushing at
// the end of a frame that changed a key, and on pause and quit.

#include "platform/PreferencesFile.h"
#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdlib.h>
#include <thread>

namespace sw {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture and so its own empty folder. Open can be called several times in
// one test: the engine is replaced but the folder stays, so what one run wrote is what the next
// run loads.
class PreferencesFileTest : public ::testing::Test {
  protected:
    PreferencesFileTest() {
        std::string pattern = (fs::temp_directory_path() / "sw-prefs-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so after success pattern holds the real
        // folder name. On failure dir is left empty.
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        path = JoinPath(dir, "prefs.txt");
    }
    ~PreferencesFileTest() override {
        std::error_code ec;
        // The error_code form reports failure instead of throwing, because an exception leaving a
        // destructor would end the whole test program.
        fs::remove_all(dir, ec);
    }

    // A new run of the game on the folder.
    Engine& Open() {
        // The old engine goes before the new one is built. Assigning alone would construct the
        // second engine while the first was still alive on the same folder.
        engine.reset();
        engine = std::make_unique<Engine>(backend, ScreenInfo{}, 3);
        file = PreferencesFile::Attach(*engine, engine->AttachStore(dir, {"prefs.txt"}), "prefs.txt");
        return *engine;
    }
    // The background write has no completion signal short of a flush, which
    // would write itself; so wait for the file to show the text.
    bool FileBecomes(const std::string& want) {
        // 500 tries 10 ms apart give the write about five seconds before the test fails.
        for (int i = 0; i < 500; ++i) {
            if (ReadWholeFile(path).value_or("") == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string dir, path;
    HeadlessBackend backend;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<PreferencesFile> file;
};

TEST_F(PreferencesFileTest, FirstStartHasNoKeysAndWritesNothingUntilAChange) {
    Engine& e = Open();
    EXPECT_TRUE(e.Prefs().All().empty());
    EXPECT_TRUE(e.GetLog().Lines().empty());
    e.RunFrame(1.0f / 60);
    e.Pause(true);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(PreferencesFileTest, AFrameThatChangesAKeyWritesTheFile) {
    Engine& e = Open();
    e.Prefs().SetInt("coins", 30);
    e.Prefs().SetFloat("eraser3", 0.75f);
    e.Prefs().SetString("dcoins", "2024-06-11 00:00:00");
    e.RunFrame(1.0f / 60);
    // The key counts as handed over once the frame ends, even if the background write is still
    // under way. That is why the file itself is polled below.
    EXPECT_FALSE(e.Prefs().Dirty());
    // Each line is a type letter, the key and the value, split by tabs. Lines are ordered by key,
    // not by type or by the order of the calls: eraser3 was set second but comes last.
    EXPECT_TRUE(FileBecomes("i\tcoins\t30\ns\tdcoins\t2024-06-11 00:00:00\nf\teraser3\t0.75\n"));

    e.Prefs().DeleteKey("eraser3");
    e.RunFrame(1.0f / 60);
    EXPECT_TRUE(FileBecomes("i\tcoins\t30\ns\tdcoins\t2024-06-11 00:00:00\n"));
}

TEST_F(PreferencesFileTest, PauseAndQuitLeaveTheNewestValuesOnDisk) {
    for (bool quit : {false, true}) {
        Engine& e = Open();
        e.Prefs().SetInt("coins", quit ? 61 : 60);
        // No frame ends: the pause (or quit) alone must write and wait.
        if (quit)
            e.Quit();
        else
            e.Pause(true);
        // The file is read once, without polling, so the text must be there when Pause or Quit
        // returns. The second pass starts with 60 on disk and must replace it with 61.
        EXPECT_EQ(ReadWholeFile(path).value_or(""), quit ? "i\tcoins\t61\n" : "i\tcoins\t60\n");
    }
    Engine& e = Open();
    EXPECT_EQ(e.Prefs().GetInt("coins"), 61);
}

TEST_F(PreferencesFileTest, DamagedLinesAreSkippedLoggedOnceAndRepairedByTheNextWrite) {
    struct Case {
        const char* what;
        std::string text;
        int coins;
        bool hasLanguage;
    };
    // A last line without its newline is dropped even if it looks whole, since "3" could be the
    // start of a longer number. A bad line costs only its own key: "forty" leaves coins at 0 while
    // language still loads. The binary case passes its length, as a plain literal would stop at
    // the first zero byte.
    const Case cases[] = {
        {"cut short", "i\tcoins\t45\ni\tlanguage\t3", 45, false},
        {"garbage line", "i\tcoins\t45\n\x01\x02zz\ni\tlanguage\t3\n", 45, true},
        {"bad number", "i\tcoins\tforty\ni\tlanguage\t3\n", 0, true},
        {"binary", std::string("\0\0\0\n", 4) + "i\tlanguage\t3\n", 0, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(path, c.text));
        Engine& e = Open();
        EXPECT_EQ(e.Prefs().GetInt("coins"), c.coins) << c.what;
        EXPECT_EQ(e.Prefs().HasKey("language"), c.hasLanguage) << c.what;
        EXPECT_EQ(e.GetLog().Lines().size(), 1u) << c.what;
        // No key was set in this run, so the damage found while loading must be enough to make the
        // pause write.
        e.Pause(true);
        Preferences reread;
        EXPECT_EQ(reread.FromText(ReadWholeFile(path).value_or("x")), 0) << c.what << ": not repaired";
    }
}

TEST_F(PreferencesFileTest, UnreadableFileIsNotFatal) {
    // The folder makes reading and writing fail alike: one log line for the load, and false from
    // the flush at the end, while the value set in memory stays usable.
    ASSERT_TRUE(EnsureDirectory(path)); // a folder where the file should be
    Engine& e = Open();
    EXPECT_EQ(e.GetLog().Lines().size(), 1u);
    e.Prefs().SetInt("coins", 30);
    e.RunFrame(1.0f / 60);
    EXPECT_EQ(e.Prefs().GetInt("coins"), 30);
    EXPECT_FALSE(file->FlushAndWait());
}

TEST_F(PreferencesFileTest, TempFilesOfKilledWritesAreRemoved) {
    // The leftover holds coins 1 and the real file 5, so reading 5 also shows that the leftover
    // was not loaded.
    ASSERT_TRUE(WriteFileAtomic(path + ".tmp.Zz9Yy8", "i\tcoins\t1"));
    ASSERT_TRUE(WriteFileAtomic(path, "i\tcoins\t5\n"));
    Engine& e = Open();
    EXPECT_EQ(e.Prefs().GetInt("coins"), 5);
    EXPECT_FALSE(fs::exists(path + ".tmp.Zz9Yy8"));
}

} // namespace
} // namespace sw
