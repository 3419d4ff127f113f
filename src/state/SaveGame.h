#pragma once
// Owner of the save record and of "save.json" in the data folder.
//
// The record is read once, when the component is created. "save.json" is one
// file of the data folder's store (platform/Store): SaveSheets() marks the
// record changed, and at the end of the frame the store writes it in one
// commit with the preferences the same step changed (a hint and its coins, a
// level's end), so the two files never describe different moments.
//
// A stroke's cover comes as pixels (StoreCover): its PNG is made on the
// store's writer thread as part of the commit, so the stroke's ink and its
// cover reach the disk together without waiting for a later frame. The entry's
// bytes take the PNG once it is ready.

#include "platform/Component.h"
#include "state/DataFiles.h"
#include "state/SaveCodec.h"
#include "state/SaveRecord.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class PngJob;
class Store;

class SaveGame : public Component {
  public:
    // --- Scene values ---------------------------------------------------------
    std::string dataDir;           // the app's persistent data folder; empty keeps the record in memory only
    bool writeInBackground = true; // false: SaveSheets() returns once the file is on disk

    // --- The record -------------------------------------------------------------
    // Other components reach a pack's entry through save.SheetFor(packId) and change it in place.
    saveFile save = saveFile::Fresh();

    SaveGame();
    ~SaveGame() override; // writes a pending save and waits for it
    void OnCreate() override;

    // Serializes the whole of `save` and replaces the save file with it, in
    // the commit at the end of the frame (at once without writeInBackground).
    void SaveSheets();
    // Waits until every save so far is on disk. False when a write failed;
    // the record keeps its changes and the next save writes them again.
    bool Flush();

    // The cover of a pack's level in progress as RGBA8 pixels (bottom row
    // first), for the next save; it becomes the entry's PNG.
    void StoreCover(int pack, int width, int height, std::vector<uint8_t> rgba);
    // The pack's level is solved: its entry is reset, a cover still being made dropped.
    void ResetSheet(int pack);
    // Waits for the covers still being encoded and puts them into their entries.
    void TakeCovers();
    // True while a stored cover is not yet in its entry.
    bool CoversPending() const { return !pending_.empty(); }

    // The full path of the save file (empty without a data folder).
    const std::string& FileDirectory() const { return fileDirectory; }
    static constexpr const char* kFileName = DataFiles::kSave;

  private:
    void Load();
    void SettleCovers(bool wait);
    std::function<std::vector<std::shared_ptr<const std::string>>()> MakeProducer();

    std::string fileDirectory;                       // data folder joined with "save.json"
    SaveJsonWriter writer_;                          // keeps each entry's text until the entry changes
    Store* store_ = nullptr;                         // the engine's store on dataDir
    int sourceId_ = 0;                               // this file's source in the store
    bool changed_ = false;                           // SaveSheets() since the last commit
    std::map<int, std::shared_ptr<PngJob>> pending_; // pack -> cover not yet in its entry
};

} // namespace sw
