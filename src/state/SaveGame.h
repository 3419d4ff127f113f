#pragma once
// Owner of the save record and of "save.json" in the data folder.
//
// The record is read once, when the component is created, and written whole
// by SaveSheets() after every stroke, bought hint and solved level. Writes
// are atomic (temp file, fsync, rename): a crash or a power cut during a save
// leaves the previous file or the new one, never a broken one or none.
//
// A durable write of a file holding many covers takes longer than a frame,
// so SaveSheets() serializes on the calling thread and hands the text to a
// background writer. Saves land in order, a newer save replaces one still
// waiting, and pause and quit wait until the newest save is on disk.

#include "platform/Component.h"
#include "state/SaveCodec.h"
#include "state/SaveRecord.h"

#include <memory>
#include <string>

namespace sw {

class SaveWriter;

class SaveGame : public Component {
  public:
    // --- Scene values ---------------------------------------------------------
    std::string dataDir;           // the app's persistent data folder; empty keeps the record in memory only
    bool writeInBackground = true; // false: SaveSheets() returns once the file is on disk

    // --- The record -------------------------------------------------------------
    // Other components reach a pack's entry through save.SheetFor(packId) and change it in place.
    saveFile save = saveFile::Fresh();

    SaveGame();
    ~SaveGame() override; // waits for a pending save
    void OnCreate() override;
    void OnPause(bool paused) override;

    // Serializes the whole of `save` and replaces the save file with it.
    void SaveSheets();
    // Waits until every save so far is on disk. False when a write failed;
    // the record keeps its changes and the next save writes them again.
    bool Flush();

    // The full path of the save file (empty without a data folder).
    const std::string& FileDirectory() const { return fileDirectory; }
    static constexpr const char* kFileName = "save.json";

  private:
    void Load();

    std::string fileDirectory;          // data folder joined with "save.json"
    SaveJsonWriter writer_;             // keeps each entry's text until the entry changes
    std::shared_ptr<SaveWriter> saver_; // shared with the engine's pause listener
};

} // namespace sw
