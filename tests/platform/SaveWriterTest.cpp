/*
 * Checks that saves handed to SaveWriter reach the disk, using real files in a folder made for
 * each test. Submit queues content for a path, and Flush waits for it and tells whether the writes
 * succeeded. Newer content for a path may replace older content still waiting, so the tests look
 * at the final file, not at each write.
 */
#include "platform/SaveWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/FileSystem.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class SaveWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() / ("sw-savewriter-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(SaveWriterTest, FlushWaitsForEverySubmission) {
    SaveWriter writer;
    // Four MiB per save makes it likely that new content arrives while an earlier write is still
    // busy.
    const std::string big(4 << 20, 'z');
    for (int i = 0; i < 20; ++i) {
        writer.Submit(Path("save.json"), big + std::to_string(i));
        writer.Submit(Path("prefs.json"), "p" + std::to_string(i));
    }
    EXPECT_TRUE(writer.Flush());
    // Whatever was replaced while waiting, the newest content is what lands.
    EXPECT_EQ(ReadWholeFile(Path("save.json")), big + "19");
    EXPECT_EQ(ReadWholeFile(Path("prefs.json")), "p19");
    EXPECT_TRUE(writer.Flush()) << "nothing pending";
}

TEST_F(SaveWriterTest, PartsAreWrittenInOrder) {
    SaveWriter writer;
    auto part = [](const char* text) { return std::make_shared<const std::string>(text); };
    writer.Submit(Path("save.json"), SaveWriter::Parts{part("{\"a\":"), part("[1,2]"), part("}")});
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(ReadWholeFile(Path("save.json")), "{\"a\":[1,2]}");
}

TEST_F(SaveWriterTest, DestructorFlushes) {
    {
        // The inner scope ends the writer before the file is read, with no call to Flush.
        SaveWriter writer;
        writer.Submit(Path("save.json"), std::string(1 << 20, 'q'));
    }
    EXPECT_EQ(ReadWholeFile(Path("save.json")), std::string(1 << 20, 'q'));
}

TEST_F(SaveWriterTest, FailedWriteIsReportedOnceByFlush) {
    SaveWriter writer;
    // The folder "missing" is never created, so this write fails.
    writer.Submit(Path("missing/save.json"), "x");
    writer.Submit(Path("save.json"), "ok");
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(ReadWholeFile(Path("save.json")), "ok") << "one failure does not stop later saves";
    // The first Flush reported the failure and cleared it, so this one starts afresh.
    EXPECT_TRUE(writer.Flush());
}

} // namespace
} // namespace sw
