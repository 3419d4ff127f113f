#pragma once
// Keeps the engine's preferences store in "prefs.txt" in the data folder.
//
// The file is read once, before the scene's components are created, and
// written whole at the end of every frame that changed a key, and on pause
// and quit (which wait until it is on disk). Writes are atomic, so a kill at
// any moment leaves the previous file or the new one. A damaged line costs
// only that key: the rest loads, one log line says so, and the next write
// repairs the file.

#include "platform/SaveWriter.h"

#include <memory>
#include <string>

namespace sw {

class Engine;

class PreferencesFile {
  public:
    static constexpr const char* kFileName = "prefs.txt";

    // Loads the file into engine.Prefs() and registers the flushes with the
    // engine, whose listeners keep the returned object alive. Call it right
    // after making the engine, before the scene's components are created.
    static std::shared_ptr<PreferencesFile> Attach(Engine& engine, const std::string& dataDir);

    const std::string& Path() const { return path_; }

    // End of a frame: hands the store to the writer when a key changed.
    void FlushIfChanged();
    // Pause and quit: writes what is pending and waits until it is on disk.
    // False when a write failed; the file is written again next time.
    bool FlushAndWait();

    PreferencesFile(Engine& engine, std::string path); // use Attach

  private:
    void Load();
    void Submit();

    Engine* engine_;
    std::string path_;
    bool writeNeeded_ = false; // the file on disk is damaged or a write failed
    SaveWriter writer_;        // last: its thread starts once the fields above exist
};

} // namespace sw
