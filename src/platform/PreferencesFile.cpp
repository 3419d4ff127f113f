#include "platform/PreferencesFile.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace sw {

std::shared_ptr<PreferencesFile> PreferencesFile::Attach(Engine& engine, const std::string& dataDir) {
    auto file = std::make_shared<PreferencesFile>(engine, JoinPath(dataDir, kFileName));
    file->Load();
    engine.OnEndOfFrame([file] { file->FlushIfChanged(); });
    engine.OnPauseListener([file](bool paused) {
        if (paused) file->FlushAndWait();
    });
    return file;
}

PreferencesFile::PreferencesFile(Engine& engine, std::string path)
    : engine_(&engine), path_(std::move(path)) {}

void PreferencesFile::Load() {
    // Temp files of writes cut short by a kill; the real file never needs them.
    const std::filesystem::path target(path_);
    const std::string prefix = target.filename().string() + ".tmp.";
    std::error_code ec;
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }

    std::optional<std::string> text = ReadWholeFile(path_);
    if (!text) {
        if (std::filesystem::exists(target, ec)) {
            engine_->GetLog().Write("prefs: cannot read " + std::string(kFileName) +
                                    "; starting without settings");
            writeNeeded_ = true;
        }
        return;
    }
    Preferences& prefs = engine_->Prefs();
    const int bad = prefs.FromText(*text);
    prefs.MarkClean();
    if (bad > 0) {
        engine_->GetLog().Write("prefs: " + std::to_string(bad) + " damaged line(s) in " +
                                std::string(kFileName) + " skipped; the next write repairs the file");
        writeNeeded_ = true;
    }
}

void PreferencesFile::Submit() {
    Preferences& prefs = engine_->Prefs();
    writer_.Submit(path_, prefs.ToText());
    prefs.MarkClean();
    writeNeeded_ = false;
}

void PreferencesFile::FlushIfChanged() {
    if (engine_->Prefs().Dirty()) Submit();
}

bool PreferencesFile::FlushAndWait() {
    if (engine_->Prefs().Dirty() || writeNeeded_) Submit();
    if (writer_.Flush()) return true;
    writeNeeded_ = true;
    engine_->GetLog().Write("prefs: writing " + std::string(kFileName) +
                            " failed; it is written again on the next change");
    return false;
}

} // namespace sw
