#include "platform/Log.h"

namespace sw {

void Log::Write(std::string line) {
    if (sink_) sink_(line);
    lines_.push_back(std::move(line));
    // Keep memory bounded in long sessions; old lines have been handed to the sink already.
    if (lines_.size() > 20000) {
        std::size_t drop = lines_.size() - 10000;
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(drop));
        taken_ = taken_ > drop ? taken_ - drop : 0;
    }
}

std::vector<std::string> Log::TakeNew() {
    std::vector<std::string> out(lines_.begin() + static_cast<long>(taken_), lines_.end());
    taken_ = lines_.size();
    return out;
}

} // namespace sw
