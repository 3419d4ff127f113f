#include "state/SaveGame.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/SaveWriter.h"

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace sw {

namespace {

// A kill during a write leaves its temp file ("save.json.tmp.XXXXXX") behind;
// the finished file never depends on one, so they are removed at start.
void RemoveStaleTemps(const std::string& folder, const std::string& fileName) {
    const std::string prefix = fileName + ".tmp.";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace

SaveGame::SaveGame() = default;

SaveGame::~SaveGame() {
    if (saver_) saver_->Flush();
}

void SaveGame::OnCreate() {
    if (dataDir.empty()) return;
    fileDirectory = JoinPath(dataDir, kFileName);
    RemoveStaleTemps(dataDir, kFileName);
    Load();
    saver_ = std::make_shared<SaveWriter>();
    // Quit reaches only the engine's listeners, not the components' pause hooks.
    std::weak_ptr<SaveWriter> weak = saver_;
    GetEngine().OnPauseListener([weak](bool paused) {
        if (auto s = weak.lock(); s && paused) s->Flush();
    });
}

void SaveGame::Load() {
    std::optional<std::string> text = ReadWholeFile(fileDirectory);
    if (!text) {
        // No file yet is the first start; anything else unreadable is told once.
        if (FileExists(fileDirectory))
            GetEngine().GetLog().Write("save: cannot read " + std::string(kFileName) +
                                       "; starting from fresh progress");
        return;
    }
    saveFile loaded = saveFile::Fresh();
    if (!ReadSaveJson(*text, loaded)) {
        GetEngine().GetLog().Write("save: " + std::string(kFileName) +
                                   " is damaged; starting from fresh progress, the next save replaces it");
        return;
    }
    save = std::move(loaded);
}

void SaveGame::OnPause(bool paused) {
    if (paused) Flush();
}

void SaveGame::SaveSheets() {
    if (fileDirectory.empty()) return;
    // The text comes as parts shared with the writer's cache: nothing of the
    // file is joined or copied here.
    SaveJsonWriter::Parts parts = writer_.WriteParts(save);
    if (writeInBackground && saver_) {
        saver_->Submit(fileDirectory, std::move(parts));
        return;
    }
    if (saver_) saver_->Flush(); // an older save still waiting must not land after this one
    std::vector<std::string_view> views;
    views.reserve(parts.size());
    for (const auto& p : parts)
        views.emplace_back(*p);
    if (!WriteFileAtomic(fileDirectory, std::span<const std::string_view>(views)))
        GetEngine().GetLog().Write("save: writing " + std::string(kFileName) +
                                   " failed; the next save tries again");
}

bool SaveGame::Flush() {
    if (!saver_) return true;
    if (saver_->Flush()) return true;
    GetEngine().GetLog().Write("save: writing " + std::string(kFileName) +
                               " failed; the next save tries again");
    return false;
}

} // namespace sw
