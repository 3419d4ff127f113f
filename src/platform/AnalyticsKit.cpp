#include "platform/AnalyticsKit.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sw {

AnalyticsKit::AnalyticsKit(std::string dataDir) {
    if (!dataDir.empty()) path_ = JoinPath(dataDir, kFileName);
}

AnalyticsKit::~AnalyticsKit() {
    writer_.Flush();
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
        {
            std::lock_guard lock(mutex_);
            // A disk that never takes the lines must not grow memory without end either.
            if (pending_.size() < kMaxFileBytes) pending_ += line;
        }
        // One key: a job still waiting takes every line pending by the time it runs.
        writer_.Submit("append", [this] { Append(); });
    }
    all_.push_back(std::move(record));
    if (all_.size() >= 2 * kMaxKept) {
        const std::size_t drop = all_.size() - kMaxKept;
        all_.erase(all_.begin(), all_.begin() + static_cast<std::ptrdiff_t>(drop));
        taken_ = taken_ > drop ? taken_ - drop : 0;
    }
}

void AnalyticsKit::Append() {
    std::string lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(pending_);
    }
    if (lines.empty()) return;
    std::string error;
    // O_NOFOLLOW: a link planted in the file's place is refused; O_NONBLOCK: a FIFO is not waited
    // on (opening one with no reader fails at once, with one it is refused below).
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
        error = "analytics: " + path_ + " is not a regular file; the lines are not kept";
    }
    if (fd >= 0 && static_cast<std::size_t>(st.st_size) + lines.size() > kMaxFileBytes && st.st_size > 0) {
        // Rotated: the full file becomes the one before, and a new one starts.
        ::close(fd);
        fd = -1;
        if (RenameFile(path_, path_ + ".1"))
            fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    if (fd < 0 && error.empty()) error = "analytics: cannot open " + path_ + ": " + std::strerror(errno);
    if (fd >= 0) {
        const char* p = lines.data();
        std::size_t left = lines.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = "analytics: cannot append to " + path_ + ": " + std::strerror(errno);
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    std::lock_guard lock(mutex_);
    lastError_ = error;
}

void AnalyticsKit::Flush() {
    writer_.Flush();
}

std::string AnalyticsKit::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

} // namespace sw
