#pragma once
// The social-network kit: app activations and analytics events. Ours is a local sink that appends
// each activation and event as one JSON line to <dataDir>/analytics.jsonl and keeps what it was
// handed since the last take (the automation snapshot reads it). Callbacks run on the main thread.

#include <nlohmann/json.hpp>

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

    // An empty data folder keeps the records in memory only.
    explicit AnalyticsKit(std::string dataDir);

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
    const std::vector<nlohmann::json>& AllRecords() const { return all_; }
    const std::string& FilePath() const { return path_; }
    // The last append error, empty when every line reached the file.
    const std::string& LastError() const { return lastError_; }

  private:
    void Record(nlohmann::json record);

    std::string path_;
    bool initialized_ = false;
    bool failInit_ = false;
    VisibilityCallback onVisibility_;
    std::vector<nlohmann::json> all_;
    std::size_t taken_ = 0;
    std::string lastError_;
};

} // namespace sw
