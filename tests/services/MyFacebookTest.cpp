// Analytics events through the real analytics kit writing into a temp data folder: the records and
// their file lines, activations on creation and resume, failed initialisation, and the clock stop.

#include "services/MyFacebook.h"

#include "platform/FileSystem.h"
#include "support/EngineFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace sw {
namespace {

using nlohmann::json;

class MyFacebookTest : public test::EngineFixture {
  protected:
    MyFacebookTest() {
        char dir[] = "/tmp/sw-analytics-XXXXXX";
        folder = ::mkdtemp(dir);
        kit = std::make_unique<AnalyticsKit>(folder);
        MyFacebook::kit = kit.get();
    }
    ~MyFacebookTest() override {
        MyFacebook::kit = nullptr;
        kit.reset(); // its writer may still be appending to the folder
        std::filesystem::remove_all(folder);
    }
    void Create() {
        Root().AddChild("facebook").AddComponent<MyFacebook>();
        Start();
    }
    std::vector<json> FileLines() {
        std::vector<json> out;
        kit->Flush();
        std::istringstream in(ReadWholeFile(kit->FilePath()).value_or(""));
        for (std::string line; std::getline(in, line);)
            out.push_back(json::parse(line));
        return out;
    }
    int Activations() {
        int n = 0;
        for (auto& r : kit->AllRecords())
            n += r["kind"] == "activation";
        return n;
    }

    std::string folder;
    std::unique_ptr<AnalyticsKit> kit;
};

TEST_F(MyFacebookTest, EventsCarryTheirValueAndParametersInOrder) {
    Create();
    kit->TakeRecords(); // the start's activation
    MyFacebook::LogCompleteLevelEvent(2, 5, 50);
    MyFacebook::LogUseHint1Event(101, 1);
    MyFacebook::LogUseHint2Event(7, 12);
    MyFacebook::AppEvent("Opened settings");
    // Parameters are an array of pairs because a JSON object would not keep their order. An event
    // logged without a figure carries null, not 0.
    const std::vector<json> expected = {
        json::parse(R"({"kind":"event","name":"Complete level","value":1.0,
                        "params":[["Pack",2],["Level",5],["Eraser percent",50]]})"),
        json::parse(
            R"({"kind":"event","name":"Use hint 1","value":1.0,"params":[["Pack",101],["Level",1]]})"),
        json::parse(R"({"kind":"event","name":"Use hint 2","value":1.0,"params":[["Pack",7],["Level",12]]})"),
        json::parse(R"({"kind":"event","name":"Opened settings","value":null,"params":[]})"),
    };
    EXPECT_EQ(kit->TakeRecords(), expected);
    EXPECT_TRUE(kit->TakeRecords().empty()); // taken once
    std::vector<json> file = FileLines();
    // One activation from the start plus four events: taking records from memory removes nothing
    // from the file.
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[0], json::parse(R"({"kind":"activation"})"));
    EXPECT_EQ(std::vector<json>(file.begin() + 1, file.end()), expected);
    // Parameter order survives into the file text itself.
    const std::string text = *ReadWholeFile(kit->FilePath());
    EXPECT_LT(text.find("\"Pack\""), text.find("\"Eraser percent\""));
    EXPECT_TRUE(kit->LastError().empty());
}

TEST_F(MyFacebookTest, ActivationOnCreationAndResumeNotOnPause) {
    Create();
    EXPECT_EQ(Activations(), 1);
    engine.Pause(true);
    EXPECT_EQ(Activations(), 1);
    engine.Pause(false);
    EXPECT_EQ(Activations(), 2);
}

TEST_F(MyFacebookTest, AnInitialisedKitAtCreationIsOnlyActivated) {
    // Init alone records no activation, so the single one counted below comes from the component.
    kit->Init(nullptr);
    Create();
    EXPECT_EQ(Activations(), 1);
    // No visibility callback was handed over this way.
    kit->SetGameShown(false);
    EXPECT_EQ(engine.GetClock().timeScale, 1);
}

TEST_F(MyFacebookTest, AFailedStartIsSilentAndTheNextResumeTriesAgain) {
    kit->SetFailInit(true);
    Create();
    EXPECT_FALSE(kit->IsInitialized());
    EXPECT_EQ(Activations(), 0);
    EXPECT_TRUE(LogLines().empty());
    engine.Pause(true);
    // Cleared while paused, so the resume below is the first attempt that can succeed; it both
    // initialises and activates.
    kit->SetFailInit(false);
    engine.Pause(false);
    EXPECT_TRUE(kit->IsInitialized());
    EXPECT_EQ(Activations(), 1);
    // No pause precedes this resume, yet it counts as another activation.
    engine.Pause(false);
    EXPECT_EQ(Activations(), 2);
}

TEST_F(MyFacebookTest, WhileTheKitCoversTheGameTheClockStandsStill) {
    Create();
    Step();
    kit->SetGameShown(false);
    EXPECT_EQ(engine.GetClock().timeScale, 0);
    const double before = engine.GetClock().gameTime;
    Step(30);
    // Exact equality is meant: at time scale 0 the thirty steps must add nothing at all.
    EXPECT_EQ(engine.GetClock().gameTime, before);
    kit->SetGameShown(true);
    EXPECT_EQ(engine.GetClock().timeScale, 1);
    Step(30);
    EXPECT_GT(engine.GetClock().gameTime, before);
}

TEST_F(MyFacebookTest, WithoutAKitEventsGoNowhere) {
    // Must come before Create, which would otherwise record an activation. The fixture still owns
    // the kit and can show that it stayed empty.
    MyFacebook::kit = nullptr;
    Create();
    MyFacebook::LogCompleteLevelEvent(1, 1, 1);
    engine.Pause(false);
    EXPECT_TRUE(kit->AllRecords().empty());
}

TEST(AnalyticsKit, AnUnwritableFolderKeepsRecordsInMemoryAndSaysWhy) {
    AnalyticsKit kit("/nonexistent-folder-for-analytics");
    kit.ActivateApp();
    kit.LogEvent("Use hint 1", 1.0f, {{"Pack", 1}, {"Level", 1}});
    EXPECT_EQ(kit.TakeRecords().size(), 2u);
    kit.Flush();
    EXPECT_NE(kit.LastError().find("analytics"), std::string::npos);
}

TEST(AnalyticsKit, OddEventNamesStillMakeOneValidLineEach) {
    char dir[] = "/tmp/sw-analytics-XXXXXX";
    std::string folder = ::mkdtemp(dir);
    {
        AnalyticsKit kit(folder);
        kit.LogEvent("line\nbreak \"quoted\"");
        kit.LogEvent(std::string("bad \xff utf-8"));
        kit.Flush();
        std::istringstream in(*ReadWholeFile(kit.FilePath()));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(json::parse(lines[0])["name"], "line\nbreak \"quoted\"");
        EXPECT_TRUE(json::accept(lines[1]));
    }
    std::filesystem::remove_all(folder);
}

// What may stand in the file's place: the kit never waits on it, never follows it, never writes
// through it, and keeps working in memory.
TEST(AnalyticsKit, AFifoALinkOrAFolderInTheFilesPlaceIsRefusedWithoutWaiting) {
    char dir[] = "/tmp/sw-analytics-XXXXXX";
    const std::string folder = ::mkdtemp(dir);
    const std::string file = folder + "/analytics.jsonl";
    const std::string target = folder + "/elsewhere.txt";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link",
         [&] {
             ASSERT_TRUE(WriteFileAtomic(target, "theirs\n"));
             ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
         }},
        {"a folder", [&] { ASSERT_TRUE(EnsureDirectory(file)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        c.plant();
        AnalyticsKit kit(folder);
        kit.ActivateApp(); // returns at once: the append runs on the writer
        kit.LogEvent("Use hint 1", 1.0f, {{"Pack", 1}, {"Level", 1}});
        kit.Flush();
        EXPECT_EQ(kit.TakeRecords().size(), 2u);
        EXPECT_NE(kit.LastError().find("analytics"), std::string::npos) << kit.LastError();
        EXPECT_EQ(ReadWholeFile(target).value_or("theirs\n"), "theirs\n") << "written through the link";
    }
    std::filesystem::remove_all(folder);
}

TEST(AnalyticsKit, TheFileIsRotatedPastItsSizeAndMemoryStaysBounded) {
    char dir[] = "/tmp/sw-analytics-XXXXXX";
    const std::string folder = ::mkdtemp(dir);
    {
        AnalyticsKit kit(folder);
        const std::string name(200, 'n');
        const size_t lines = 3 * AnalyticsKit::kMaxFileBytes / 200;
        for (size_t i = 0; i < lines; ++i) {
            kit.LogEvent(name, 1.0f, {{"Pack", static_cast<int>(i)}});
            if (i % 500 == 0) kit.Flush(); // as events come over a game, not all in one append
        }
        kit.Flush();
        EXPECT_TRUE(kit.LastError().empty()) << kit.LastError();
        const std::string now = ReadWholeFile(kit.FilePath()).value_or("");
        const std::string before = ReadWholeFile(kit.FilePath() + ".1").value_or("");
        EXPECT_LE(now.size(), AnalyticsKit::kMaxFileBytes);
        EXPECT_LE(before.size(), AnalyticsKit::kMaxFileBytes);
        EXPECT_GT(before.size(), AnalyticsKit::kMaxFileBytes / 2);
        // Whole lines on both sides of the rotation, the newest last.
        ASSERT_FALSE(now.empty());
        EXPECT_EQ(now.back(), '\n');
        const std::string last = now.substr(now.rfind('\n', now.size() - 2) + 1);
        EXPECT_EQ(json::parse(last)["params"][0][1], static_cast<int>(lines - 1));
        EXPECT_LE(kit.AllRecords().size(), 2 * AnalyticsKit::kMaxKept);
        EXPECT_EQ(kit.AllRecords().back()["params"][0][1], static_cast<int>(lines - 1));
        EXPECT_LE(kit.TakeRecords().size(), 2 * AnalyticsKit::kMaxKept);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace sw
