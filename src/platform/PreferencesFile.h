#pragma once
// Keeps the engine's preferences store in one file of the data folder (its name comes from the
// game).
//
// The file is read once, before the scene's components are created. It is one
// file of the data folder's store (platform/Store): at the end of every frame
// that changed a key, and on pause and quit, the store writes it in one commit
// with the other files the same frame changed. A damaged line costs only that
// key: the rest loads, one log line says so, and the next write repairs the file.

#include <memory>
#include <string>

namespace sw {

class Engine;
class Store;

class PreferencesFile {
  public:
    // Loads the file fileName of the store's folder into engine.Prefs() and adds it to the store.
    // Call it right after opening the engine's store, before the scene's components are created.
    static std::shared_ptr<PreferencesFile> Attach(Engine& engine, Store& store, const std::string& fileName);

    const std::string& Path() const { return path_; }

    // Pause and quit do this: writes what is pending and waits until it is on
    // disk. False when the write failed; it is tried again next time.
    bool FlushAndWait();

    PreferencesFile(Engine& engine, std::string path, std::string name); // use Attach

  private:
    void Load();

    Engine* engine_;
    std::string path_;
    std::string name_;         // the file's name, for the log
    bool writeNeeded_ = false; // the file on disk is damaged and is written at the next flush
};

} // namespace sw
