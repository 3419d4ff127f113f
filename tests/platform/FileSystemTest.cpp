/*
 * Exercises the file helpers against a real folder on disk: whole-file reads, atomic replacement,
 * folder creation and path joining. The fixture hands a test an empty folder, and Path() and
 * Entries() both work from it, so a listing shows just what that test made. Failed writes are
 * judged by the return value together with what remains in the folder. One test forks a writer and
 * kills it at varied moments to see what a reader then finds.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sw {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running side by side out
        // of each other's folders.
        dir_ = fs::temp_directory_path() / ("sw-fs-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // directory_iterator gives no fixed order, so comparing this list directly suits folders
    // holding a single entry; sort it before expecting more.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(FileSystemTest, WriteThenReadBack) {
    const std::string path = Path("save.json");
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(ReadWholeFile(path).has_value());

    std::string big(3 << 20, 'x');
    big[12345] = '\0'; // binary-safe
    ASSERT_TRUE(WriteFileAtomic(path, big));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadWholeFile(path), big);

    // Five bytes over three megabytes: a write that failed to drop the old tail would show up
    // here.
    ASSERT_TRUE(WriteFileAtomic(path, "short"));
    EXPECT_EQ(ReadWholeFile(path), "short");
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"save.json"}) << "no temp file is left behind";
}

TEST_F(FileSystemTest, FailedWriteReturnsFalseAndLeavesNoTemp) {
    // Three unusable targets: a parent that does not exist, an empty path, and a path ending in a
    // separator with no file name.
    EXPECT_FALSE(WriteFileAtomic(Path("missing/save.json"), "data"));
    EXPECT_FALSE(WriteFileAtomic("", "data"));
    EXPECT_FALSE(WriteFileAtomic(Path("folder/"), "data"));

    // The rename cannot happen over a folder: the folder stays, no temp remains.
    ASSERT_TRUE(EnsureDirectory(Path("taken")));
    EXPECT_FALSE(WriteFileAtomic(Path("taken"), "data"));
    EXPECT_TRUE(fs::is_directory(Path("taken")));
    EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});
}

TEST_F(FileSystemTest, ReadRejectsFolders) {
    EXPECT_FALSE(ReadWholeFile(dir_.string()).has_value());
    EXPECT_FALSE(FileExists(dir_.string()));
}

// A writer killed at random moments leaves the old content or the new one,
// never a mix or a torn file.
TEST_F(FileSystemTest, KillDuringWritesLeavesOldOrNewFile) {
    const std::string path = Path("save.json");
    const std::string a(1 << 20, 'a');
    const std::string b(1 << 20, 'b');
    ASSERT_TRUE(WriteFileAtomic(path, a));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        // Must stop here if fork fails: kill(-1, SIGKILL) below would signal every process this
        // user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run on into the rest of the test. It
            // starts with b, as i = 0 is even.
            for (int i = 0;; ++i)
                WriteFileAtomic(path, i % 2 ? a : b);
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        // Reaping the child ensures that the writer is gone before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto content = ReadWholeFile(path);
        ASSERT_TRUE(content.has_value());
        EXPECT_TRUE(*content == a || *content == b)
            << "round " << round << ": " << content->size() << " bytes";
    }
}

TEST_F(FileSystemTest, EnsureDirectoryMakesParents) {
    const std::string deep = Path("a/b/c");
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_TRUE(EnsureDirectory(deep)) << "an existing folder is fine";
    EXPECT_TRUE(fs::is_directory(deep));
    ASSERT_TRUE(WriteFileAtomic(Path("file"), "x"));
    EXPECT_FALSE(EnsureDirectory(Path("file"))) << "a file is in the way";
    EXPECT_FALSE(EnsureDirectory(Path("file/sub")));
}

TEST(JoinPathTest, OneSeparatorBetween) {
    struct Case {
        const char *a, *b, *want;
    };
    const Case cases[] = {
        {"data", "save.json", "data/save.json"},  {"data/", "save.json", "data/save.json"},
        {"data", "/save.json", "data/save.json"}, {"data/", "/save.json", "data/save.json"},
        {"", "save.json", "save.json"},           {"data", "", "data"},
        {"/", "save.json", "/save.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.want) << c.a << " + " << c.b;
}

} // namespace
} // namespace sw
