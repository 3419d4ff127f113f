#pragma once
// The data folder's files as one store: whatever one step of the game changes
// in several of them (a hint and its coins, a level's end, a stroke's ink and
// its cover) reaches the disk as one moment, so after a kill at any instant
// the files describe the same moment, the old one or the new one.
//
// Each file has a source on the main thread that says, at the end of every
// frame and at pause and quit, whether its content changed and, if so, how to
// make it. Everything changed by then becomes one commit, written in order by
// one background writer (a commit still waiting is merged with the next, file
// by file, newest wins). How a commit reaches the disk, and how a start
// finishes one that a kill cut short, is told in Store.cpp.
//
// A failed commit is not lost: its files stay staged and go again with the
// next change, at pause and at quit; Flush reports whether the disk took them.

#include "platform/BackgroundQueue.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sw {

class Store {
  public:
    // The commit record and the suffix of a file's next content, inside the folder.
    static constexpr const char* kCommitRecord = "store.commit";
    static constexpr const char* kNextSuffix = ".next";

    // Opens the folder: finishes or undoes a commit that a kill cut short. files names every file
    // the store keeps there (its owner knows them; the store knows no file of its own): a commit
    // record naming anything else is not the store's and is set aside, as is anything but a
    // regular file in the place of one of their ".next" files.
    Store(std::string folder, std::vector<std::string> files);
    // Waits for the writer.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& Folder() const { return folder_; }
    // What opening the folder did (a commit finished or undone), one line each, for the log.
    const std::vector<std::string>& OpenLog() const { return openLog_; }

    // A file's content as consecutive immutable parts, written one after another.
    using Parts = std::vector<std::shared_ptr<const std::string>>;
    // Makes the content on the writer thread (a cover is encoded there).
    using Producer = std::function<Parts()>;
    // Asked on the main thread: an empty Producer when the file did not change.
    using Source = std::function<Producer()>;
    // Asked before every end-of-frame commit: true holds the whole commit back to
    // a later frame, so that nothing of the step lands without this file's part
    // (the browser's cover, still being encoded by the page). Flush never waits for it.
    using Hold = std::function<bool()>;
    // Returns an id for RemoveSource. The file becomes one of the store's if it was not.
    int AddSource(std::string fileName, Source source, Hold hold = {});
    // One source for several files of one owner (a file and its journal), asked once per commit:
    // it adds a Producer for each of its files that changed.
    using Changes = std::map<std::string, Producer>;
    using FilesSource = std::function<void(Changes& changed)>;
    int AddSource(const std::vector<std::string>& fileNames, FilesSource source, Hold hold = {});
    void RemoveSource(int id);
    // One more file of the store (its commits may name it).
    void AddFile(const std::string& name);

    // Gathers every changed file into one commit and hands it to the writer
    // (the engine calls it at the end of every frame).
    void Commit();
    // Commit, then wait until the disk has everything; a failed commit is
    // retried here. False when the disk still refuses.
    bool Flush();
    // Waits for the commits handed over so far, without gathering anything (tests, benchmarks).
    void Wait() { queue_.Flush(); }
    // True while Flush asks the sources (pause, quit): a source may then write its files in their
    // resting form.
    bool Flushing() const { return flushing_; }
    // True from a failed commit until one succeeds.
    bool Failing() const { return failing_.load(); }
    // Why the last commit failed ("No space left on device").
    std::string FailureText() const;

    // Called after every commit that reached the disk, with the paths it wrote
    // (on the writer thread; in the browser, on the main thread): the browser
    // mirrors them and copies the folder to its storage then.
    using Committed = std::function<void(const std::vector<std::string>& paths)>;
    void OnCommitted(Committed f) { onCommitted_ = std::move(f); }

  private:
    bool Gather(); // the sources' news into staged_; false when there was none
    void WriteStaged();
    bool WriteCommit(const std::map<std::string, Producer>& files, std::string& error);
    bool FinishRecord(std::string& error);
    void Recover();
    std::vector<std::string> RemoveStaleTemps();
    bool Owns(const std::string& name) const;
    std::string RecordFault(const std::vector<std::string>& names) const;
    void SetAside(const std::string& name);

    std::string folder_;
    std::vector<std::string> files_; // the names the store keeps in the folder
    std::vector<std::string> openLog_;
    struct SourceEntry {
        int id;
        FilesSource source;
        Hold hold;
    };
    std::vector<SourceEntry> sources_; // main thread only
    int nextId_ = 1;
    bool flushing_ = false; // main thread only
    Committed onCommitted_;

    mutable std::mutex mutex_;               // guards staged_ and failure_
    std::map<std::string, Producer> staged_; // file name -> newest content not yet on disk
    std::string failure_;
    std::atomic<bool> failing_{false};
    BackgroundQueue queue_; // last: its thread may run WriteStaged once the fields above exist
};

} // namespace sw
