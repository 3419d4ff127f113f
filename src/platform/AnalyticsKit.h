#pragma once
// The social-network kit: app activations and analytics events. Ours is a local sink that appends
// each activation and event as one JSON line to <dataDir>/analytics.jsonl and keeps what it was
// handed since the last take (the automation snapshot reads it). Callbacks run on the main thread.
//
// The file is treated as every file of the data folder: only a regular file is appended to (a FIFO,
// a folder or a link planted in its place is refused, never followed or waited on), and the
// appends run on a background writer, so the main thread never waits on the disk. Past kMaxFileBytes
// the file is rotated to analytics.jsonl.1 (the one before is dropped), and at most kMaxKept records
// are kept in memory.

#include "platform/BackgroundQueue.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sw {

class AnalyticsKit {
  public:
    using InitCallback = std::function<void()>;
    using VisibilityCallback = std::function<void(bool isGameShown)>;
    using Params = std::vector<std::pair<std::string, int>>; // in the order they are sent

    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    static constexpr std::size_t kMaxKept = 1000;
    static constexpr const char* kFileName = "analytics.jsonl";

    // An empty data folder keeps the records in memory only.
    explicit AnalyticsKit(std::string dataDir);
    // Waits for the lines still being appended.
    ~AnalyticsKit();

    // Initialises the kit and calls onInit (at once, whether or not it succeeded; ask
    // IsInitialized). The visibility callback is kept until the next Init that passes one.
    void Init(InitCallback onInit, VisibilityCallback onVisibility = nullptr);
    bool IsInitialized() const { return initialized_; }
    void ActivateApp();
    void LogEvent(const std::string& name, std::optional<float> valueToSum = std::nullopt,
                  const Params& params = {});

    // The kit covers the game with a screen of its own (false) or hands it back (true).
    void SetGameShown(bool shown);
    // Tests: every later Init fails (true) or succeeds (false).
    void SetFailInit(bool fail) { failInit_ = fail; }

    // Records since the previous take: {"kind":"activation"} or
    // {"kind":"event","name":..,"value":..|null,"params":[[key,value],..]}.
    std::vector<nlohmann::json> TakeRecords();
    // The newest records kept (at most kMaxKept), taken or not.
    const std::vector<nlohmann::json>& AllRecords() const { return all_; }
    const std::string& FilePath() const { return path_; }
    // Waits until every line so far has been appended (or refused).
    void Flush();
    // The last append error, empty when every line reached the file.
    std::string LastError() const;

  private:
    void Record(nlohmann::json record);
    void Append(); // on the writer: the pending lines to the file

    std::string path_;
    bool initialized_ = false;
    bool failInit_ = false;
    VisibilityCallback onVisibility_;
    std::vector<nlohmann::json> all_;
    std::size_t taken_ = 0;
    mutable std::mutex mutex_; // guards pending_ and lastError_
    std::string pending_;      // lines not yet handed to the file
    std::string lastError_;
    BackgroundQueue writer_; // last: its thread may run Append once the fields above exist
};

} // namespace sw
