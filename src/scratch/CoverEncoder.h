#pragma once
// PNG encoding of covers off the main thread.
//
// Encoding the 512 px cover takes most of a frame, and the stroke end happens
// on every lift of the finger; so the stroke end hands a copy of the pixels
// here and stores the PNG when it is ready, a frame or two later. Covers of
// one pack are encoded in order, and a newer copy replaces one still waiting,
// since only the newest cover matters.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace sw {

class CoverEncoder {
  public:
    struct Result {
        int pack = 0;             // the pack whose cover this is
        std::uint64_t tag = 0;    // the caller's tag, given back unchanged
        std::vector<uint8_t> png; // empty when the encoder failed
    };

    CoverEncoder();
    ~CoverEncoder(); // finishes the job in hand, drops the waiting ones
    CoverEncoder(const CoverEncoder&) = delete;
    CoverEncoder& operator=(const CoverEncoder&) = delete;

    // Queues RGBA8 pixels (bottom row first) of a width x height cover.
    void Submit(int pack, std::uint64_t tag, int width, int height, std::vector<uint8_t> rgba);
    // The covers finished so far, in submission order; does not wait.
    std::vector<Result> TakeDone();
    // Waits until every submitted cover is encoded, then takes them all.
    std::vector<Result> WaitAll();
    // True while a cover is waiting or being encoded.
    bool Busy() const;

  private:
    struct Job {
        int pack;
        std::uint64_t tag;
        int width, height;
        std::vector<uint8_t> rgba;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a job arrived or stop was asked
    std::condition_variable idle_; // nothing waiting or in hand
    std::deque<Job> waiting_;
    std::vector<Result> done_;
    bool encoding_ = false;
    bool stop_ = false;
    int browserJob_ = 0; // the browser build's encode in flight, for the front job (0: none)
    std::thread thread_; // last: starts once the fields above exist
};

} // namespace sw
