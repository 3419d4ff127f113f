/*
 * Records activations and events as JSON, in memory and, if a data folder was given, in a file.
 * ActivateApp and LogEvent build a record and pass it to Record, which appends it to both;
 * TakeRecords hands out what came in since its last call.
 */
#include "platform/AnalyticsKit.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sw {

AnalyticsKit::AnalyticsKit(std::string dataDir) {
    if (!dataDir.empty()) path_ = JoinPath(dataDir, "analytics.jsonl");
}

void AnalyticsKit::Init(InitCallback onInit, VisibilityCallback onVisibility) {
    // A failing Init leaves an earlier success standing.
    if (!failInit_) initialized_ = true;
    if (onVisibility) onVisibility_ = std::move(onVisibility);
    if (onInit) onInit();
}

void AnalyticsKit::ActivateApp() {
    Record({{"kind", "activation"}});
}

void AnalyticsKit::LogEvent(const std::string& name, std::optional<float> valueToSum, const Params& params) {
    nlohmann::json p = nlohmann::json::array();
    // Pairs in an array keep the order and any repeated keys, which a JSON object would not.
    for (const auto& [key, value] : params)
        p.push_back(nlohmann::json::array({key, value}));
    nlohmann::json record = {{"kind", "event"}, {"name", name}};
    record["value"] = valueToSum ? nlohmann::json(static_cast<double>(*valueToSum)) : nlohmann::json(nullptr);
    record["params"] = std::move(p);
    Record(std::move(record));
}

void AnalyticsKit::SetGameShown(bool shown) {
    if (onVisibility_) onVisibility_(shown);
}

std::vector<nlohmann::json> AnalyticsKit::TakeRecords() {
    // taken_ is an index into all_, which keeps its old records.
    std::vector<nlohmann::json> out(all_.begin() + static_cast<std::ptrdiff_t>(taken_), all_.end());
    taken_ = all_.size();
    return out;
}

void AnalyticsKit::Record(nlohmann::json record) {
    if (!path_.empty()) {
        // One line per record, appended whole: a crash loses at most the line being written.
        // Names are the game's own, but invalid UTF-8 must not throw out of the game.
        std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        if (!f) {
            lastError_ = "analytics: cannot open " + path_ + ": " + std::strerror(errno);
        } else {
            bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
            // fclose flushes the buffer, so a write error may surface only here.
            ok = (std::fclose(f) == 0) && ok;
            lastError_ = ok ? "" : "analytics: cannot append to " + path_;
        }
    }
    // Done even when the file failed, and last, because the move empties record.
    all_.push_back(std::move(record));
}

} // namespace sw
