// The routine contract every timed step of the game relies on, checked by recording the order of steps.
#include "platform/Engine.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace sw {
namespace {

// Writes down each step as a name, "@" and the frame number, so one comparison of the list checks
// both the order and the frame of everything that ran.
class Recorder : public Component {
  public:
    std::vector<std::string> steps;
    // The tag is taken by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle after the first suspension. With n = 2 and tag a it records
    // a0, a1 and aend, each one frame after the other.
    Routine Frames(std::string tag, int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back(tag + std::to_string(i) + "@" + std::to_string(GetEngine().GetClock().frame));
            co_await NextFrame();
        }
        steps.push_back(tag + "end@" + std::to_string(GetEngine().GetClock().frame));
    }
    Routine Wait(double s) {
        steps.push_back("wait@" + std::to_string(GetEngine().GetClock().frame));
        co_await WaitSeconds(s);
        steps.push_back("woke@" + std::to_string(GetEngine().GetClock().frame));
    }
    Routine Spawner() {
        steps.push_back("spawner@" + std::to_string(GetEngine().GetClock().frame));
        co_await NextFrame();
        // The child runs to its first suspension inside this call, so its first step is recorded
        // before "spawned".
        StartRoutine(Frames("child", 1));
        steps.push_back("spawned@" + std::to_string(GetEngine().GetClock().frame));
    }
};

class RoutineTest : public test::EngineFixture {
  protected:
    // The base fixture is built before this member, so Root() can be used here, and the component
    // is in the tree before SetUp calls Start.
    Recorder& rec = Root().AddChild("r").AddComponent<Recorder>();
    void SetUp() override { Start(); }
};

TEST_F(RoutineTest, StartRunsAtOnceUpToTheFirstSuspension) {
    Step(); // frame 1
    rec.StartRoutine(rec.Frames("a", 2));
    EXPECT_EQ(rec.steps, (std::vector<std::string>{"a0@1"}));
    Step();
    Step();
    EXPECT_EQ(rec.steps, (std::vector<std::string>{"a0@1", "a1@2", "aend@3"}));
    // A routine that has run to its end must also leave the scheduler's count.
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutinesResumeInStartOrderAndNewOnesWaitForTheNextFrame) {
    Step();
    rec.StartRoutine(rec.Spawner());
    rec.StartRoutine(rec.Frames("b", 1));
    Step(); // frame 2: spawner starts child (runs child0 at once), then b resumes
    Step(); // frame 3: child resumes
    EXPECT_EQ(rec.steps, (std::vector<std::string>{"spawner@1", "b0@1", "child0@2", "spawned@2", "bend@2",
                                                   "childend@3"}));
}

TEST_F(RoutineTest, WaitResumesOnTheFirstFramePastItsTime) {
    struct Case {
        double wait;
        float dt;
        int frames; // frames after the start frame until it wakes
    };
    // Reaching the time exactly is enough: 12 frames of 1/60 s make 0.2 s. With steps of 0.1 s a
    // wait of 0.25 s is still short at 0.2 and wakes at 0.3, the third frame. A wait of zero still
    // gives up the current frame and wakes on the next.
    for (Case c :
         {Case{0.2, 1.0f / 60, 12}, Case{0.8, 1.0f / 60, 48}, Case{0.25, 0.1f, 3}, Case{0.0, 0.1f, 1}}) {
        rec.steps.clear();
        Step(1, c.dt);
        auto startFrame = engine.GetClock().frame;
        rec.StartRoutine(rec.Wait(c.wait));
        int n = 0;
        // The limit turns a routine that never wakes into a failed count instead of an endless
        // loop.
        while (rec.steps.size() < 2 && n < 1000) {
            Step(1, c.dt);
            ++n;
        }
        EXPECT_EQ(n, c.frames) << "wait " << c.wait << " dt " << c.dt;
        EXPECT_EQ(rec.steps.back(), "woke@" + std::to_string(startFrame + static_cast<unsigned>(c.frames)));
    }
}

TEST_F(RoutineTest, TimeScaleZeroStopsWaitsButFramesStillRun) {
    Step();
    rec.StartRoutine(rec.Wait(0.1));
    engine.GetClock().timeScale = 0;
    // Frames go on but scaled time stands still, so a hundred of them must not use up any of the
    // 0.1 s wait.
    Step(100);
    EXPECT_EQ(rec.steps.size(), 1u);
    EXPECT_EQ(engine.GetClock().frameTime, 0.0f);
    engine.GetClock().timeScale = 1;
    Step(6);
    EXPECT_EQ(rec.steps.size(), 2u);
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponentAndCanBeStopped) {
    Step();
    auto id = rec.StartRoutine(rec.Frames("x", 100));
    Step(2);
    rec.StopRoutine(id);
    Step(2);
    // x0 is recorded at the start and x1 and x2 by the two steps before the stop. The two steps
    // after it must add nothing.
    EXPECT_EQ(rec.steps.size(), 3u);
    rec.StartRoutine(rec.Frames("y", 100));
    EXPECT_EQ(engine.Routines().Count(), 1u);
    rec.StopAllRoutines();
    // The count drops at once, with no frame run in between.
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

class Hooks : public Component {
  public:
    // Not owned. Components that are given the same list write into it in the order they are
    // called, which is what shows the order across elements.
    std::vector<std::string>* log;
    std::string tag;
    Hooks(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    void OnCreate() override { log->push_back(tag + ".create"); }
    void OnFirstFrame() override { log->push_back(tag + ".first"); }
    void OnPause(bool p) override { log->push_back(tag + (p ? ".pause" : ".resume")); }
};

TEST(ComponentLifecycle, EveryCreationHookRunsBeforeAnyFirstFrame) {
    HeadlessBackend backend;
    Engine engine(backend, {});
    std::vector<std::string> log;
    engine.Root().AddChild("a").AddComponent<Hooks>(&log, "a");
    engine.Root().AddChild("b").AddComponent<Hooks>(&log, "b");
    engine.CreateComponents();
    engine.RunFrame(0.016f);
    // A second frame adds nothing to the expected list, so OnFirstFrame must run once and not on
    // each frame.
    engine.RunFrame(0.016f);
    engine.Pause(true);
    engine.Pause(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a.create", "b.create", "a.first", "b.first", "a.pause",
                                             "b.pause", "a.resume", "b.resume"}));
}

TEST(ComponentLifecycle, SiblingsFindEachOther) {
    HeadlessBackend backend;
    Engine engine(backend, {});
    std::vector<std::string> log;
    Element& e = engine.Root().AddChild("e");
    e.AddComponent<Hooks>(&log, "h");
    auto& r = e.AddComponent<Recorder>();
    // Components are found by type on the same element, and already before CreateComponents or any
    // frame has run.
    EXPECT_NE(r.Get<Hooks>(), nullptr);
    EXPECT_EQ(r.Get<Hooks>()->tag, "h");
}

// The wall-clock time the shells hand a frame: as measured, but never backwards and a long stall
// counted as a tenth of a second.
TEST(WallFrameSeconds, KeepsTheTimeButCapsAStallAndNeverGoesBack) {
    // 0.1 is the cap itself and passes unchanged, while 0.25 and 3600 are both cut to it. A
    // negative time becomes 0 rather than running the game backwards.
    const std::pair<double, float> cases[] = {{1 / 60.0, 1 / 60.0f}, {0.1, 0.1f}, {0, 0}, {-0.5, 0},
                                              {0.25, 0.1f},          {3600, 0.1f}};
    for (const auto& [elapsed, expected] : cases)
        EXPECT_FLOAT_EQ(WallFrameSeconds(elapsed), expected) << elapsed;
}

} // namespace
} // namespace sw
