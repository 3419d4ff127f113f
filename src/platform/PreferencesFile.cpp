/*
 * Reads the preferences file into the engine's store of keys once, then leaves writing to the data
 * folder's store. The source registered in Attach is asked for work and answers with a snapshot of
 * the text, or with nothing when no key changed and the file needs no repair.
 */
#include "platform/PreferencesFile.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Store.h"

namespace sw {

std::shared_ptr<PreferencesFile> PreferencesFile::Attach(Engine& engine, Store& store,
                                                         const std::string& fileName) {
    auto file = std::make_shared<PreferencesFile>(engine, JoinPath(store.Folder(), fileName), fileName);
    file->Load();
    // The store lives in the engine, and so does this source with the file it keeps alive.
    store.AddSource(fileName, [file]() -> Store::Producer {
        Preferences& prefs = file->engine_->Prefs();
        if (!prefs.Dirty() && !file->writeNeeded_) return {};
        auto text = std::make_shared<const std::string>(prefs.ToText());
        // Both flags are cleared once the text is taken, so a later change marks the store dirty
        // again and goes into the next write.
        prefs.MarkClean();
        file->writeNeeded_ = false;
        // Captures only the finished text, so running it does not touch the live preferences.
        return [text] { return Store::Parts{text}; };
    });
    return file;
}

PreferencesFile::PreferencesFile(Engine& engine, std::string path, std::string name)
    : engine_(&engine), path_(std::move(path)), name_(std::move(name)) {}

void PreferencesFile::Load() {
    std::string text;
    const ReadStatus status = ReadFileStatus(path_, text);
    if (status != ReadStatus::Ok) {
        // A missing file is no damage: nothing is logged and no write is forced.
        if (status != ReadStatus::Missing) {
            engine_->GetLog().Write("prefs: " + name_ + " is " + DescribeReadStatus(status) +
                                    "; starting without settings");
            writeNeeded_ = true;
        }
        return;
    }
    Preferences& prefs = engine_->Prefs();
    std::vector<std::string> clamped;
    const int bad = prefs.FromText(text, &clamped);
    // The values just read came from the file, so they must not count as changes.
    prefs.MarkClean();
    for (const std::string& c : clamped)
        engine_->GetLog().Write("prefs: " + c + " is beyond the 32-bit range; read as the nearest bound");
    if (bad > 0) {
        engine_->GetLog().Write("prefs: " + std::to_string(bad) + " damaged line(s) in " + name_ +
                                " skipped; the next write repairs the file");
        writeNeeded_ = true;
    }
}

bool PreferencesFile::FlushAndWait() {
    Store* store = engine_->GetStore();
    // Also false when the engine has no store.
    return store && store->Flush();
}

} // namespace sw
