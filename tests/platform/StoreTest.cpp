// The data folder's store: commits of several files as one moment, the
// recovery of a commit cut short, retries of failed commits, and the keyed
// background queue under it.

#include "platform/Store.h"
#include "platform/BackgroundQueue.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

namespace sw {
namespace {

namespace fs = std::filesystem;

// The files the stores of these tests keep.
const std::vector<std::string> kFiles = {"a.txt", "b.txt", "save.json", "prefs.txt"};

class StoreTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's in place, hence the writable string. If it fails, dir_ stays empty
    // and the fatal assertion keeps the test body from running.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sw-store-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
        ASSERT_FALSE(dir_.empty());
    }
    // The fsync hook outlives the fixture, so it is cleared here too: a test that stops at a
    // failed ASSERT while the hook is set would otherwise break the writes of later tests. The
    // error_code overload keeps the cleanup from throwing.
    void TearDown() override {
        SetFsyncHookForTest(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return JoinPath(dir_, name); }
    std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)).value_or("<none>"); }
    void Put(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomic(Path(name), text));
    }
    // Every name in the folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with literal lists.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string dir_;
};

// Files whose content the test sets; each change is one source's news.
struct Files {
    // Registers one source per name. The lambda copies n, because the loop's reference and the
    // names vector are gone when the constructor returns, but it reaches the map through this, so
    // the object must not move while the store asks its sources.
    explicit Files(Store& store, std::vector<std::string> names) {
        for (const std::string& n : names)
            store.AddSource(n, [this, n]() -> Store::Producer {
                auto it = changed.find(n);
                // An empty producer tells the store that this file has nothing new.
                if (it == changed.end()) return {};
                auto text = std::make_shared<const std::string>(it->second);
                // Erased once its text is copied, so a change is handed out a single time. The
                // producer shares ownership of that copy and no longer depends on the map when it
                // runs.
                changed.erase(it);
                return [text] { return Store::Parts{text}; };
            });
    }
    std::map<std::string, std::string> changed;
};

TEST_F(StoreTest, ACommitWritesEveryChangedFileAndNothingElse) {
    Store store(dir_, kFiles);
    Files files(store, {"a.txt", "b.txt"});
    files.changed = {{"a.txt", "a1"}, {"b.txt", "b1"}};
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(Read("a.txt"), "a1");
    EXPECT_EQ(Read("b.txt"), "b1");
    files.changed = {{"b.txt", "b2"}};
    store.Commit();
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(Read("a.txt"), "a1");
    EXPECT_EQ(Read("b.txt"), "b2");
    // No record and no ".next" file is left once a commit is done.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(StoreTest, PartsAreWrittenInOrder) {
    Store store(dir_, kFiles);
    store.AddSource("save.json", [n = 0]() mutable -> Store::Producer {
        if (n++) return {};
        auto part = [](const char* s) { return std::make_shared<const std::string>(s); };
        return [p = Store::Parts{part("{\"a\":"), part("[1,2]"), part("}")}] { return p; };
    });
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(Read("save.json"), "{\"a\":[1,2]}");
}

// What a start finds after a kill at each step of a two-file commit, and what it makes of it.
TEST_F(StoreTest, OpeningTheFolderRollsACommitCutShortForwardOrBack) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files; // the folder as the kill left it
        std::string a, b;                         // what the files must hold after the start
    };
    const std::string record = "commit\na.txt\nb.txt\nend\n";
    const Case cases[] = {
        {"kill while writing the first .next",
         {{"a.txt", "a0"}, {"b.txt", "b0"}, {"a.txt.next", "a1"}},
         "a0",
         "b0"},
        {"kill before the record",
         {{"a.txt", "a0"}, {"b.txt", "b0"}, {"a.txt.next", "a1"}, {"b.txt.next", "b1"}},
         "a0",
         "b0"},
        {"record cut short",
         {{"a.txt", "a0"},
          {"b.txt", "b0"},
          {"a.txt.next", "a1"},
          {"b.txt.next", "b1"},
          {"store.commit", "commit\na.txt\n"}},
         "a0",
         "b0"},
        {"record complete, nothing renamed",
         {{"a.txt", "a0"},
          {"b.txt", "b0"},
          {"a.txt.next", "a1"},
          {"b.txt.next", "b1"},
          {"store.commit", record}},
         "a1",
         "b1"},
        {"record complete, one renamed",
         {{"a.txt", "a1"}, {"b.txt", "b0"}, {"b.txt.next", "b1"}, {"store.commit", record}},
         "a1",
         "b1"},
        {"record complete, both renamed",
         {{"a.txt", "a1"}, {"b.txt", "b1"}, {"store.commit", record}},
         "a1",
         "b1"},
        {"first files ever, record complete",
         {{"a.txt.next", "a1"}, {"b.txt.next", "b1"}, {"store.commit", record}},
         "a1",
         "b1"},
    };
    for (const Case& c : cases) {
        for (const auto& n : Names())
            fs::remove(Path(n));
        for (const auto& [name, text] : c.files)
            Put(name, text);
        Store store(dir_, kFiles);
        EXPECT_EQ(Read("a.txt"), c.a.empty() ? "<none>" : c.a) << c.what;
        EXPECT_EQ(Read("b.txt"), c.b) << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"})) << c.what << ": leftovers";
        EXPECT_EQ(store.OpenLog().size(), c.files.count("store.commit")) << c.what;
    }
}

TEST_F(StoreTest, TempFilesOfOlderSingleFileWritesAreRemovedAndOthersKept) {
    Put("save.json.tmp.AbC123", "half a save");
    Put("prefs.txt.tmp.Zz9Yy8", "i\tcoins\t1");
    Put("other.txt", "not ours");
    Store store(dir_, kFiles);
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.txt"}));
}

// A record the store did not write (it names a file that is not the store's, or a ".next" that is
// not a regular file) moves nothing: it is set aside with one line, the files stand, and the next
// commit works.
TEST_F(StoreTest, ARecordThatIsNotTheStoresIsSetAsideAndTheFolderStillOpens) {
    struct Case {
        const char* what;
        std::string record;
        std::function<void()> plant;
        std::string logged; // part of the one line
    };
    const Case cases[] = {
        {"a record naming .lock", "commit\n.lock\na.txt\nend\n",
         [&] {
             Put(".lock", "");
             Put(".lock.next", "replaced");
             Put("a.txt.next", "a1");
         },
         "it names .lock, not a file of the store"},
        {"a record naming a path outside", "commit\n../x\na.txt\nend\n", [&] { Put("a.txt.next", "a1"); },
         "undid"},
        {"a .next that is a folder", "commit\na.txt\nb.txt\nend\n",
         [&] {
             ASSERT_TRUE(EnsureDirectory(Path("a.txt.next") + "/inside"));
             Put("b.txt.next", "b1");
         },
         "a.txt.next is not a regular file"},
        {"a .next that is a FIFO, no record", "",
         [&] { ASSERT_EQ(::mkfifo(Path("b.txt.next").c_str(), 0600), 0); }, "set aside b.txt.next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put("a.txt", "a0");
        Put("b.txt", "b0");
        c.plant();
        if (!c.record.empty()) Put("store.commit", c.record);
        Store store(dir_, kFiles);
        ASSERT_EQ(store.OpenLog().size(), 1u) << ::testing::PrintToString(store.OpenLog());
        EXPECT_NE(store.OpenLog()[0].find(c.logged), std::string::npos) << store.OpenLog()[0];
        EXPECT_EQ(Read("a.txt"), "a0");
        EXPECT_EQ(Read("b.txt"), "b0");
        if (c.record.find(".lock") != std::string::npos) {
            EXPECT_EQ(Read(".lock"), "");
        }
        for (const std::string& n : Names())
            EXPECT_TRUE(n.find(".next") == std::string::npos || n.find(".aside") != std::string::npos ||
                        n == ".lock.next")
                << n << " left in the way";
        Files files(store, {"a.txt", "b.txt"});
        files.changed = {{"a.txt", "a2"}, {"b.txt", "b2"}};
        EXPECT_TRUE(store.Flush()) << store.FailureText();
        EXPECT_EQ(Read("a.txt"), "a2");
        EXPECT_EQ(Read("b.txt"), "b2");
    }
}

// Fails the way the real call does, with -1 and errno set, since the test looks for the text of
// EIO in FailureText().
int FailingFsync(int) {
    errno = EIO;
    return -1;
}

// A failing fsync fails the commit, keeps the old files, and the commit is
// retried by the next flush once the disk takes writes again.
TEST_F(StoreTest, AFailedCommitKeepsTheOldFilesAndIsRetried) {
    Store store(dir_, kFiles);
    Files files(store, {"a.txt", "b.txt"});
    files.changed = {{"a.txt", "a1"}, {"b.txt", "b1"}};
    ASSERT_TRUE(store.Flush());

    SetFsyncHookForTest(FailingFsync);
    files.changed = {{"a.txt", "a2"}, {"b.txt", "b2"}};
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(store.Failing());
    EXPECT_NE(store.FailureText().find("Input/output error"), std::string::npos) << store.FailureText();
    EXPECT_EQ(Read("a.txt"), "a1");
    EXPECT_EQ(Read("b.txt"), "b1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_FALSE(store.Flush()) << "still refused";

    SetFsyncHookForTest(nullptr);
    files.changed = {{"b.txt", "b3"}}; // a newer change of one file joins the retry
    store.Commit();
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.Failing());
    EXPECT_EQ(Read("a.txt"), "a2");
    EXPECT_EQ(Read("b.txt"), "b3");
}

TEST_F(StoreTest, AFolderInTheWayFailsTheCommitBeforeAnythingMoves) {
    Store store(dir_, kFiles);
    Files files(store, {"a.txt", "b.txt"});
    ASSERT_TRUE(EnsureDirectory(Path("b.txt")));
    files.changed = {{"a.txt", "a1"}, {"b.txt", "b1"}};
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.FailureText(), "b.txt is a folder, not a file");
    EXPECT_EQ(Read("a.txt"), "<none>") << "half a commit landed";
}

TEST(BackgroundQueueTest, JobsRunInOrderAndANewerJobOfAKeyReplacesAWaitingOne) {
    BackgroundQueue queue;
    // Atomic because the test thread sets it while the blocking job polls it on the queue's
    // thread.
    std::atomic<bool> release{false};
    std::vector<std::string> ran;
    std::mutex m;
    auto log = [&](std::string s) {
        std::lock_guard lock(m);
        ran.push_back(std::move(s));
    };
    // Holds up the queue until release is set, so the jobs below are certain to be still waiting.
    // Without it x1 could run before x2 is submitted, and the outcome would depend on timing.
    queue.Submit("block", [&] {
        while (!release)
            std::this_thread::yield();
        log("block");
    });
    queue.Submit("x", [&] { log("x1"); });
    queue.Submit("y", [&] { log("y1"); });
    queue.Submit("x", [&] { log("x2"); }); // takes x1's place in line
    // Certain at this point, as the first job cannot end before release is set.
    EXPECT_TRUE(queue.Busy());
    release = true;
    queue.Flush();
    EXPECT_FALSE(queue.Busy());
    // Read without the lock, because Flush has waited for the jobs. x2 runs before y1 although it
    // was submitted later, as it inherited x1's position.
    EXPECT_EQ(ran, (std::vector<std::string>{"block", "x2", "y1"}));
}

} // namespace
} // namespace sw
