#pragma once
// Temp folders a test program makes (a fresh one per call, in the system's temp folder) and removes,
// with everything in them, when the program ends: tests run in parallel, so each has folders of its
// own, and a run leaves nothing behind. A forked child that exits leaves them to its parent.

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace sw::test {

class TempFolders {
  public:
    // "<temp>/<stem>-XXXXXX", made; empty when it could not be.
    static std::string Make(const std::string& stem) {
        std::string path = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!::mkdtemp(path.data())) return {};
        TempFolders& all = Instance();
        std::lock_guard lock(all.mutex_);
        all.paths_.push_back(path);
        return path;
    }

    ~TempFolders() {
        if (::getpid() != owner_) return;
        for (const std::string& path : paths_) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }

  private:
    TempFolders() = default;
    static TempFolders& Instance() {
        static TempFolders all;
        return all;
    }
    std::mutex mutex_;
    std::vector<std::string> paths_;
    const pid_t owner_ = ::getpid();
};

} // namespace sw::test
