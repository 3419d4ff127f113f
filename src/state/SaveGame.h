#pragma once
// Owner of the save record and of "save.json" in the data folder.
//
// The record is read once, when the component is created. "save.json" is one
// file of the data folder's store (platform/Store), with a journal beside it
// (state/SaveJournal.h): SaveSheets() marks the record changed, and at the end
// of the frame the store writes what changed in one commit with the
// preferences the same step changed (a hint and its coins, a level's end, a
// stroke's ink and cover), so the files never describe different moments.
//
// A step that changed a few packs' entries (a stroke, a hint) writes only
// those entries, each into its pack's journal file. The journal is folded into
// "save.json" (the file written whole, in its one format, the journal files
// emptied, all in one commit) at pause, at quit, at a level's end, and when it
// holds more than journalFoldBytes; so at rest "save.json" alone is the record.
// A start reads "save.json" and then the journal a kill left behind.
//
// Which entries changed is known, not found by comparing: a cover comes through
// StoreCover and a reset through ResetSheet; the hint fields, changed in place
// by other components, are compared (three integers an entry) at SaveSheets.
// Code that replaces an entry's bytes itself says so with MarkChanged (a new
// buffer or a new length is noticed anyway).
//
// A stroke's cover comes as pixels (StoreCover): its PNG is made on the
// store's writer thread as part of the commit, so the stroke's ink and its
// cover reach the disk together without waiting for a later frame. The entry's
// bytes take the PNG once it is ready.

#include "platform/Component.h"
#include "platform/Store.h"
#include "state/DataFiles.h"
#include "state/SaveCodec.h"
#include "state/SaveRecord.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sw {

class PngJob;

class SaveGame : public Component {
  public:
    // --- Scene values ---------------------------------------------------------
    // Past this many bytes in the journal files the next commit folds them into "save.json"
    // (about fifteen covers).
    size_t journalFoldBytes = 4u << 20;
    std::string dataDir;           // the app's persistent data folder; empty keeps the record in memory only
    bool writeInBackground = true; // false: SaveSheets() returns once the file is on disk

    // --- The record -------------------------------------------------------------
    // Other components reach a pack's entry through save.SheetFor(packId) and change it in place.
    saveFile save = saveFile::Fresh();

    SaveGame();
    ~SaveGame() override; // writes a pending save and waits for it
    void OnCreate() override;

    // The record changed: what changed goes to the disk in the commit at the
    // end of the frame (at once without writeInBackground).
    void SaveSheets();
    // The pack's entry bytes were replaced by code other than StoreCover/ResetSheet.
    void MarkChanged(int pack);
    // The next commit folds the journal into "save.json" (pause, quit and a level's end ask it).
    void Fold();
    // Waits until every save so far is on disk. False when a write failed;
    // the record keeps its changes and the next save writes them again.
    bool Flush();

    // The cover of a pack's level in progress as RGBA8 pixels (bottom row
    // first), for the next save; it becomes the entry's PNG.
    void StoreCover(int pack, int width, int height, std::vector<uint8_t> rgba);
    // The pack's level is solved: its entry is reset, a cover still being made
    // dropped, and the next commit folds the journal.
    void ResetSheet(int pack);
    // Waits for the covers still being encoded, and for those read at start still being decoded,
    // and puts them into their entries: call it before reading an entry's bytes (until then an
    // entry read from the file holds none).
    void TakeCovers();
    // True while a stored cover is not yet in its entry.
    bool CoversPending() const { return !pending_.empty(); }

    // The full path of the save file (empty without a data folder).
    const std::string& FileDirectory() const { return fileDirectory; }
    static constexpr const char* kFileName = DataFiles::kSave;

  private:
    // What SaveSheets compares of an entry: its hint fields, and, as a net under code that replaces
    // the bytes without MarkChanged, where they are and how many (never the bytes themselves).
    struct Hints {
        int32_t hint1Count = 0, isHint2 = 0, language = 0;
        const uint8_t* bytesAt = nullptr;
        size_t byteCount = 0;
        bool operator==(const Hints&) const = default;
    };
    static Hints HintsOf(const sheetsSave& e) {
        return {e.hint1Count, e.isHint2, e.language, e.bytes.data(), e.bytes.size()};
    }

    struct LazyCovers;
    void Load();
    void LoadJournal();
    void StartDecoding();
    void InstallCovers();
    void ReportDamage(std::string_view text);
    void SettleCovers(bool wait);
    void Gather(Store::Changes& changed);
    Store::Producer FoldProducer();
    Store::Producer JournalProducer(size_t slot);
    sheetsSave* Entry(size_t slot);
    size_t SlotOf(int pack) const; // npos for a pack without an entry

    std::string fileDirectory;                       // data folder joined with "save.json"
    SaveJsonWriter writer_;                          // keeps each entry's text until the entry changes
    Store* store_ = nullptr;                         // the engine's store on dataDir
    int sourceId_ = 0;                               // this file's source in the store
    bool changed_ = false;                           // SaveSheets() since the last commit
    bool foldWanted_ = false;                        // the next commit folds the journal
    bool repair_ = false;                            // "save.json" was damaged: the next save writes it whole
    std::vector<int> packIds_;                       // slot -> pack id
    std::vector<bool> dirty_;                        // slot changed since the last commit
    std::vector<Hints> known_;                       // slot's hint fields at the last commit
    std::vector<size_t> journal_;                    // slot's journal file size (0: empty)
    std::map<int, std::shared_ptr<PngJob>> pending_; // pack -> cover not yet in its entry
    std::unique_ptr<LazyCovers> lazy_;               // covers read at start, still being decoded
    SaveReadReport damage_;                          // what loading found damaged, told once
};

} // namespace sw
