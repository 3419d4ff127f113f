#pragma once
// Durable whole-file writes off the main thread.
//
// Writing the save file durably (write, fsync, rename, fsync the folder) takes
// longer than a frame once many packs hold a cover, so the stroke end hands
// the finished text here and goes on. Every write goes through
// WriteFileAtomic, so a kill at any moment leaves the previous or the new file.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sw {

class SaveWriter {
  public:
    SaveWriter();
    // Flushes, then stops the thread.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Queues the whole new content of path. Files land in submission order; a
    // newer submission for a path replaces one still waiting for it, since
    // only the newest content matters.
    void Submit(std::string path, std::string data);
    // The content as consecutive immutable parts, shared with the caller's
    // cache so that nothing is joined or copied on the main thread.
    using Parts = std::vector<std::shared_ptr<const std::string>>;
    void Submit(std::string path, Parts parts);

    // Waits until everything submitted so far is on disk (pause and quit).
    // False when any write since the previous Flush failed; the caller's next
    // save writes the whole file again.
    bool Flush();

  private:
    struct Job {
        std::string path;
        Parts parts;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_; // a job arrived or stop was asked
    std::condition_variable idle_; // the queue ran empty
    std::deque<Job> waiting_;
    bool writing_ = false; // a job is off the queue and being written
    bool failed_ = false;  // a write failed since the last Flush
    bool stop_ = false;
    std::thread thread_; // last: starts once the fields above exist
};

} // namespace sw
