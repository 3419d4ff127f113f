// Crash points by enumeration: each kind of commit the game makes (a stroke, a hint, a level end, a
// quit) is stopped at each step the writer takes (every write, fsync, rename and removal), once by
// a kill at that step (a child process that ends there) and once by a failure of that step; then
// the folder is opened as the next start opens it and the two files must describe one moment,
// the one before the commit or the one after it. A hook on every fsync and rename also checks the
// order the commit keeps: each ".next" file durable, then the commit record, then the folder,
// before the first rename.

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PreferencesFile.h"
#include "platform/Store.h"
#include "platform/headless/HeadlessBackend.h"
#include "state/DataFiles.h"
#include "state/SaveCodec.h"
#include "state/SaveGame.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sw {
namespace {

namespace fs = std::filesystem;

// ---- the hook: counts steps, stops at one, and checks the order ----------------------------------

struct HookState {
    int steps = 0;                  // steps seen since the hook was set
    int stopAt = -1;                // the step that fails or ends the process
    bool kill = false;              // end the process there instead of failing the step
    std::string folder;             // the data folder (its fsync makes renames and the record durable)
    std::vector<std::string> order; // what broke the commit's order, one line each
    // The commit under way, as the fsync and rename hooks see it.
    std::set<std::string> written, durable; // ".next" files written, and fsynced since
    bool recordDurable = false, folderAfterRecord = false;
    size_t renamesLeft = 0; // renames still to come in the commit whose first rename passed
};
HookState gHook;

bool IsNext(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, Store::kNextSuffix) == 0;
}
bool IsRecord(const std::string& path) {
    return fs::path(path).filename() == Store::kCommitRecord;
}

void CheckOrder(FsStep step, const std::string& path) {
    HookState& h = gHook;
    switch (step) {
    case FsStep::Write:
        if (IsNext(path)) {
            h.written.insert(path);
            h.durable.erase(path);
        } else if (IsRecord(path)) {
            h.recordDurable = h.folderAfterRecord = false;
        }
        break;
    case FsStep::Fsync:
        if (h.written.count(path)) h.durable.insert(path);
        if (IsRecord(path)) {
            for (const std::string& w : h.written)
                if (!h.durable.count(w)) h.order.push_back("the record was made durable before " + w);
            h.recordDurable = true;
        }
        if (path == h.folder && h.recordDurable) h.folderAfterRecord = true;
        break;
    case FsStep::Rename:
        if (!IsNext(path)) break;
        if (!h.durable.count(path)) h.order.push_back(path + " was renamed before it was durable");
        if (h.renamesLeft == 0) {
            // The first rename of a commit: with more than one file, the record and then the folder
            // must be durable already.
            h.renamesLeft = h.written.size();
            if (h.written.size() > 1 && !(h.recordDurable && h.folderAfterRecord))
                h.order.push_back(path + " was renamed before the commit record and the folder were durable");
        }
        h.written.erase(path);
        h.durable.erase(path);
        if (--h.renamesLeft == 0) h.recordDurable = h.folderAfterRecord = false;
        break;
    case FsStep::Unlink:
        if (IsRecord(path)) h.recordDurable = h.folderAfterRecord = false, h.renamesLeft = 0;
        if (IsNext(path)) h.written.erase(path), h.durable.erase(path);
        break;
    }
}

int Hook(FsStep step, const std::string& path) {
    HookState& h = gHook;
    const int k = h.steps++;
    if (k == h.stopAt) {
        if (h.kill) ::_exit(0); // as a kill: nothing after this step happens
        errno = EIO;
        return -1;
    }
    CheckOrder(step, path);
    return 0;
}

void ArmHook(const std::string& folder, int stopAt, bool kill) {
    gHook = HookState{};
    gHook.folder = folder;
    gHook.stopAt = stopAt;
    gHook.kill = kill;
    SetFsStepHookForTest(Hook);
}

// ---- one run of the game as far as the two files go ---------------------------------------------

struct GameRun {
    explicit GameRun(const std::string& dir) : engine(backend, ScreenInfo{}, 5) {
        prefs = PreferencesFile::Attach(engine, engine.AttachStore(dir, DataFiles::All()), DataFiles::kPrefs);
        save = &engine.Root().AddChild("save").AddComponent<SaveGame>();
        save->dataDir = dir;
        engine.CreateComponents();
    }
    Preferences& P() { return engine.Prefs(); }
    sheetsSave& Entry(int pack) { return *save->save.SheetFor(pack); }
    void EndFrame() { engine.RunFrame(1.0f / 60); }

    HeadlessBackend backend;
    Engine engine;
    std::shared_ptr<PreferencesFile> prefs;
    SaveGame* save;
};

// What a start reads from the folder: both files as the game holds them.
struct Moment {
    std::string prefs;
    saveFile save;
    bool operator==(const Moment&) const = default;
};

Moment Read(const std::string& dir) {
    GameRun run(dir);
    run.save->TakeCovers();
    return {run.P().ToText(), run.save->save};
}

std::vector<uint8_t> Cover(int seed) {
    std::vector<uint8_t> rgba(24 * 24 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 31) % 251);
    return rgba;
}

void Stroke(GameRun& r, int pack, int seed) {
    r.P().SetFloat("eraser" + std::to_string(pack), 1.0f - 0.01f * static_cast<float>(seed));
    r.save->StoreCover(pack, 24, 24, Cover(seed));
}

void Hint(GameRun& r, int pack) {
    r.P().SetInt("coins", r.P().GetInt("coins") - 30);
    r.Entry(pack).hint1Count += 1;
    r.Entry(pack).language = 3;
    r.save->SaveSheets();
}

void LevelEnd(GameRun& r, int pack) {
    const std::string p = std::to_string(pack);
    r.P().SetInt("pack" + p, r.P().GetInt("pack" + p) + 1);
    r.P().SetInt("complete", r.P().GetInt("complete") + 1);
    r.P().DeleteKey("eraser" + p);
    r.P().SetInt("coins", r.P().GetInt("coins") + 4);
    r.save->ResetSheet(pack);
    r.save->SaveSheets();
}

// The end of a frame: the commit is handed to the writer, and the test waits for it (a pause would
// fold the journal).
bool EndFrameAndWait(GameRun& r) {
    r.EndFrame();
    r.engine.GetStore()->Wait();
    return !r.engine.GetStore()->Failing();
}

// A kind of commit: what the folder holds before it (prepare, on the common start), what the step
// changes and how it reaches the writer (the end of a frame, a pause or a quit). act returns whether
// the disk took it.
struct Kind {
    const char* name;
    bool folds; // the journal is folded: the record stays as it was, and the journal ends empty
    std::function<void(GameRun&)> prepare;
    std::function<bool(GameRun&)> act;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"a stroke (into the journal)", false, nullptr,
         [](GameRun& r) {
             Stroke(r, 1, 5);
             return EndFrameAndWait(r);
         }},
        {"a hint (into the journal)", false, nullptr,
         [](GameRun& r) {
             Hint(r, 1);
             return EndFrameAndWait(r);
         }},
        {"a level end (a fold)", true, nullptr,
         [](GameRun& r) {
             LevelEnd(r, 1);
             return EndFrameAndWait(r);
         }},
        {"a quit (a fold)", true, nullptr,
         [](GameRun& r) {
             Stroke(r, 2, 6);
             Hint(r, 2);
             return r.engine.Quit();
         }},
        {"a stroke over a journal", false,
         [](GameRun& r) {
             Stroke(r, 2, 7);
             EndFrameAndWait(r);
         },
         [](GameRun& r) {
             Stroke(r, 1, 8);
             return EndFrameAndWait(r);
         }},
        {"a pause that folds the journal", true,
         [](GameRun& r) {
             Stroke(r, 1, 9);
             EndFrameAndWait(r);
             Hint(r, 2);
             EndFrameAndWait(r);
         },
         [](GameRun& r) {
             r.engine.Pause(true);
             return !r.engine.GetStore()->Failing();
         }},
        {"a level end that folds the journal", true,
         [](GameRun& r) {
             Stroke(r, 1, 10);
             Stroke(r, 2, 11);
             EndFrameAndWait(r);
         },
         [](GameRun& r) {
             LevelEnd(r, 1);
             return EndFrameAndWait(r);
         }},
        {"a stroke past the journal's bound (a fold)", true,
         [](GameRun& r) {
             r.save->journalFoldBytes = 1;
             Stroke(r, 2, 12);
             EndFrameAndWait(r);
         },
         [](GameRun& r) {
             r.save->journalFoldBytes = 1;
             Stroke(r, 1, 13);
             return EndFrameAndWait(r);
         }},
    };
    return kinds;
}

class CrashPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        // A kill inside this process loses nothing the kernel holds, so the fsyncs themselves need
        // not reach the disk (the hook still sees and orders every one): hundreds of runs stay fast.
        SetFsyncHookForTest([](int) { return 0; });
        std::string pattern = (fs::temp_directory_path() / "sw-crash-XXXXXX").string();
        root_ = mkdtemp(pattern.data()) ? pattern : std::string();
        ASSERT_FALSE(root_.empty());
        base_ = root_ + "/base";
        fs::create_directories(base_);
        // The folder every case starts from: two packs in progress, hints, coins.
        GameRun r(base_);
        r.P().SetInt("coins", 500);
        Stroke(r, 1, 1);
        Stroke(r, 2, 2);
        Hint(r, 2);
        ASSERT_TRUE(r.engine.Quit());
    }
    void TearDown() override {
        SetFsStepHookForTest(nullptr);
        SetFsyncHookForTest(nullptr);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A copy of the starting folder to stop a commit in.
    std::string Fresh(const std::string& name) {
        const std::string dir = root_ + "/" + name;
        fs::remove_all(dir);
        fs::copy(base_, dir);
        return dir;
    }
    // The folder as the kind's commit finds it: the common start, then what the kind prepares (a
    // run killed there, so that nothing is folded on the way out).
    std::string Prepared(const std::string& name, const Kind& kind) {
        const std::string dir = Fresh(name);
        if (!kind.prepare) return dir;
        const pid_t child = ::fork();
        if (child == 0) {
            {
                GameRun r(dir);
                kind.prepare(r);
                ::_exit(0);
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kind.name << ": prepare";
        return dir;
    }
    // Leftovers of the store in the folder after a start.
    static std::vector<std::string> Leftovers(const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (IsNext(n) || n == Store::kCommitRecord) out.push_back(n);
        }
        return out;
    }

    std::string root_, base_;
};

// The steps of a kind of commit, counted with a hook that stops nothing; and the moment after it.
int CountSteps(const std::string& dir, const Kind& kind, Moment& after, std::vector<std::string>& order) {
    int steps = 0;
    {
        GameRun r(dir);
        ArmHook(dir, -1, false);
        EXPECT_TRUE(kind.act(r)) << kind.name;
        steps = gHook.steps;
        order = gHook.order;
        SetFsStepHookForTest(nullptr);
        // A fold leaves "save.json" alone as the record, whole in its one form.
        if (kind.folds) {
            for (int id : DataFiles::PackIds())
                EXPECT_EQ(ReadWholeFile(JoinPath(dir, DataFiles::Journal(id))).value_or(""), "")
                    << kind.name << ": journal of pack " << id;
            r.save->TakeCovers();
            const bool whole =
                ReadWholeFile(JoinPath(dir, DataFiles::kSave)).value_or("") == WriteSaveJson(r.save->save);
            EXPECT_TRUE(whole) << kind.name
                               << ": save.json is not what the whole-file writer makes of the record";
        }
    }
    after = Read(dir);
    return steps;
}

TEST_F(CrashPoints, AKillAtEveryStepOfEveryCommitLeavesOneMoment) {
    for (const Kind& kind : Kinds()) {
        const Moment before = Read(Prepared("before", kind));
        Moment after;
        std::vector<std::string> order;
        const int steps = CountSteps(Prepared("count", kind), kind, after, order);
        EXPECT_TRUE(order.empty()) << kind.name << ": " << ::testing::PrintToString(order);
        if (!kind.folds) {
            ASSERT_NE(after, before) << kind.name << " changed nothing";
        }
        ASSERT_GE(steps, 3) << kind.name;
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE(std::string(kind.name) + ", killed at step " + std::to_string(k) + " of " +
                         std::to_string(steps));
            const std::string dir = Prepared("kill", kind);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                {
                    GameRun r(dir);
                    ArmHook(dir, k, true);
                    kind.act(r);
                }
                ::_exit(3); // the step never came: the count was wrong
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the child did not stop at the step";
            const Moment found = Read(dir);
            EXPECT_TRUE(found == before || found == after) << "the files describe two moments";
            EXPECT_TRUE(Leftovers(dir).empty()) << ::testing::PrintToString(Leftovers(dir));
            // The start that opened it left a folder the next commit works in.
            EXPECT_EQ(Read(dir), found) << "a second start reads something else";
        }
    }
}

TEST_F(CrashPoints, AFailureAtEveryStepOfEveryCommitLeavesOneMomentAndTheRetryLands) {
    for (const Kind& kind : Kinds()) {
        const Moment before = Read(Prepared("before", kind));
        Moment after;
        std::vector<std::string> order;
        const int steps = CountSteps(Prepared("count", kind), kind, after, order);
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(k) + " of " +
                         std::to_string(steps) + " failed");
            const std::string dir = Prepared("fail", kind);
            GameRun r(dir);
            ArmHook(dir, k, false);
            const bool took = kind.act(r);
            SetFsStepHookForTest(nullptr);
            const Moment found = Read(dir);
            if (took) {
                EXPECT_EQ(found, after) << "reported as taken";
            } else {
                EXPECT_TRUE(found == before || found == after) << "the files describe two moments";
                EXPECT_TRUE(r.engine.GetStore()->Failing());
            }
            // The disk takes writes again: the next flush lands the step whole.
            EXPECT_TRUE(r.engine.Quit());
            EXPECT_EQ(Read(dir), after) << "the retry lost part of the step";
        }
    }
}

} // namespace
} // namespace sw
