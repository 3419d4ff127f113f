#pragma once
// The diagnostic log: lines for developers, never shown to the player.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sw {

class Log {
  public:
    void Write(std::string line);
    // Lines written since the previous call.
    std::vector<std::string> TakeNew();
    const std::vector<std::string>& Lines() const { return lines_; }
    // Also hand every line to this sink (stderr in a normal run).
    void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

  private:
    std::vector<std::string> lines_;
    std::size_t taken_ = 0;
    std::function<void(const std::string&)> sink_;
};

} // namespace sw
