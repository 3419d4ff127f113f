#include "state/SaveGame.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PngJob.h"
#include "platform/Store.h"
#include "state/SaveJournal.h"

#include <algorithm>

namespace sw {

SaveGame::SaveGame() = default;

SaveGame::~SaveGame() {
    if (!store_) return;
    // The engine's store outlives the scene: what changed last goes with its final commit.
    store_->Flush();
    store_->RemoveSource(sourceId_);
}

void SaveGame::OnCreate() {
    packIds_ = DataFiles::PackIds();
    dirty_.assign(packIds_.size(), false);
    known_.assign(packIds_.size(), Hints{});
    journal_.assign(packIds_.size(), 0);
    if (dataDir.empty()) return;
    fileDirectory = JoinPath(dataDir, kFileName);
    // Opening the store finishes a commit cut short before the file is read.
    store_ = &GetEngine().AttachStore(dataDir, DataFiles::All());
    Load();
    LoadJournal();
    for (size_t slot = 0; slot < packIds_.size(); ++slot)
        if (const sheetsSave* e = Entry(slot)) known_[slot] = HintsOf(*e);
    std::vector<std::string> files = {kFileName};
    for (int id : packIds_)
        files.push_back(DataFiles::Journal(id));
    sourceId_ = store_->AddSource(
        files, [this](Store::Changes& changed) { Gather(changed); },
        [this] {
            // The browser's page still encoding a cover: the stroke's ink waits for it.
            for (auto& [pack, cover] : pending_)
                if (cover->Encoding()) return true;
            return false;
        });
}

sheetsSave* SaveGame::Entry(size_t slot) {
    return slot < packIds_.size() ? save.SheetFor(packIds_[slot]) : nullptr;
}

size_t SaveGame::SlotOf(int pack) const {
    for (size_t slot = 0; slot < packIds_.size(); ++slot)
        if (packIds_[slot] == pack) return slot;
    return std::string::npos;
}

// What a kill left in the journal files is newer than "save.json" (the store has already finished
// or undone a commit cut short, so each file is whole).
void SaveGame::LoadJournal() {
    for (size_t slot = 0; slot < packIds_.size(); ++slot) {
        const std::string name = DataFiles::Journal(packIds_[slot]);
        std::string text;
        const ReadStatus status = ReadFileStatus(JoinPath(dataDir, name), text);
        if (status == ReadStatus::Missing) continue;
        sheetsSave* entry = Entry(slot);
        const JournalRead read = status == ReadStatus::Ok && entry ? ReadJournal(text, packIds_[slot], *entry)
                                                                   : JournalRead::Damaged;
        if (read == JournalRead::Empty) continue;
        // Any content, read or not, is emptied by the next fold.
        journal_[slot] = std::max<size_t>(text.size(), 1);
        if (read == JournalRead::Entry) {
            writer_.Invalidate(slot);
        } else {
            GetEngine().GetLog().Write(
                "save: " + name + " is " +
                (status == ReadStatus::Ok ? std::string("damaged") : DescribeReadStatus(status)) + "; pack " +
                std::to_string(packIds_[slot]) + " keeps its entry in " + kFileName);
            foldWanted_ = true;
        }
    }
}

void SaveGame::Load() {
    std::string text;
    const ReadStatus status = ReadFileStatus(fileDirectory, text);
    if (status != ReadStatus::Ok) {
        // No file yet is the first start; anything else is told once.
        if (status != ReadStatus::Missing) {
            GetEngine().GetLog().Write("save: " + std::string(kFileName) + " is " +
                                       DescribeReadStatus(status) + "; starting from fresh progress");
            repair_ = true;
        }
        return;
    }
    const SaveReadReport report = ReadSaveJsonAsFarAsItGoes(text, save);
    if (!report.damaged) return;
    repair_ = true;
    // A damaged file costs only what is damaged; the file itself is kept beside (the newest damaged
    // one) before the next save replaces it.
    const std::string kept = std::string(kFileName) + ".damaged";
    const bool copied = WriteFileAtomic(JoinPath(dataDir, kept), text);
    std::string what;
    const size_t entries = save.sheets.size() + save.premiumSheets.size();
    if (report.lostPacks.size() >= entries) {
        what = "nothing in it could be read; starting from fresh progress";
    } else if (report.lostPacks.empty()) {
        what = "every entry was read and is kept";
    } else {
        std::string packs;
        for (int p : report.lostPacks)
            packs += (packs.empty() ? "" : ", ") + std::to_string(p);
        what = "the level in progress of pack(s) " + packs +
               " starts with the pristine cover and no hints; the rest is kept";
    }
    GetEngine().GetLog().Write(
        "save: " + std::string(kFileName) + " is damaged: " + what + "; " +
        (copied ? "the damaged file is kept as " + kept : "keeping the damaged file as " + kept + " failed"));
}

// The save file's content, made on the writer thread: the entries' texts as
// they are now, with the covers still to be encoded filled in there.
Store::Producer SaveGame::FoldProducer() {
    std::vector<size_t> positions;
    Store::Parts parts = writer_.WriteParts(save, positions);
    struct Pending {
        size_t part;
        std::shared_ptr<PngJob> cover;
        sheetsSave fields; // the entry's hints and language, bytes left out
    };
    std::vector<Pending> pending;
    for (const auto& [pack, cover] : pending_) {
        const size_t slot = SlotOf(pack);
        const sheetsSave* entry = Entry(slot);
        if (!entry || slot >= positions.size()) continue;
        sheetsSave fields;
        fields.bytes.clear();
        fields.hint1Count = entry->hint1Count;
        fields.isHint2 = entry->isHint2;
        fields.language = entry->language;
        pending.push_back({positions[slot], cover, std::move(fields)});
    }
    return [parts = std::move(parts), pending = std::move(pending)]() mutable {
        for (Pending& p : pending) {
            const std::vector<uint8_t>& png = p.cover->Png();
            if (png.empty()) continue; // encoding failed: the entry keeps the cover it had
            auto text = std::make_shared<std::string>();
            SaveJsonWriter::AppendEntry(png, p.fields, *text);
            parts[p.part] = std::move(text);
        }
        return parts;
    };
}

// One pack's journal file: the entry as it is now, its cover taken on the writer thread when it is
// still being encoded.
Store::Producer SaveGame::JournalProducer(size_t slot) {
    const int pack = packIds_[slot];
    sheetsSave fields = *Entry(slot);
    std::shared_ptr<PngJob> cover;
    if (auto it = pending_.find(pack); it != pending_.end()) cover = it->second;
    return [pack, fields = std::move(fields), cover]() {
        const std::vector<uint8_t>* bytes = &fields.bytes;
        if (cover && !cover->Png().empty()) bytes = &cover->Png(); // else the cover it had
        return Store::Parts{std::make_shared<const std::string>(WriteJournal(pack, fields, *bytes))};
    };
}

// Asked by the store for every commit: the journal files of the entries that changed, or, at a
// flush (pause, quit), a level's end or past the journal's bound, "save.json" whole with every
// journal file emptied.
void SaveGame::Gather(Store::Changes& changed) {
    SettleCovers(false);
    if (changed_) {
        changed_ = false;
        for (size_t slot = 0; slot < packIds_.size(); ++slot)
            if (const sheetsSave* e = Entry(slot); e && !(HintsOf(*e) == known_[slot])) dirty_[slot] = true;
    }
    bool anyDirty = false, anyJournal = false;
    size_t journalBytes = 0;
    for (size_t slot = 0; slot < packIds_.size(); ++slot) {
        anyDirty = anyDirty || dirty_[slot];
        anyJournal = anyJournal || journal_[slot] > 0;
        journalBytes += journal_[slot];
    }
    // A damaged "save.json" is replaced whole by the first save, or the first pause, after it was read.
    const bool fold = foldWanted_ || journalBytes > journalFoldBytes ||
                      (store_->Flushing() && (anyJournal || anyDirty || repair_)) || (repair_ && anyDirty);
    if (!anyDirty && !fold) return;
    if (fold) {
        repair_ = false;
        for (size_t slot = 0; slot < packIds_.size(); ++slot)
            if (dirty_[slot]) writer_.Invalidate(slot);
        changed[kFileName] = FoldProducer();
        for (size_t slot = 0; slot < packIds_.size(); ++slot) {
            if (journal_[slot] == 0) continue;
            static const auto kEmpty = std::make_shared<const std::string>();
            changed[DataFiles::Journal(packIds_[slot])] = [] { return Store::Parts{kEmpty}; };
            journal_[slot] = 0;
        }
        foldWanted_ = false;
    } else {
        for (size_t slot = 0; slot < packIds_.size(); ++slot) {
            if (!dirty_[slot]) continue;
            writer_.Invalidate(slot);
            changed[DataFiles::Journal(packIds_[slot])] = JournalProducer(slot);
            // What the bound counts: the cover as Base64, sized after the cover it had (a new cover
            // of a level is about the size of the one before it).
            journal_[slot] = 64 + std::max<size_t>(Entry(slot)->bytes.size(), 256u << 10) * 4 / 3;
        }
    }
    for (size_t slot = 0; slot < packIds_.size(); ++slot) {
        dirty_[slot] = false;
        if (const sheetsSave* e = Entry(slot)) known_[slot] = HintsOf(*e);
    }
}

void SaveGame::SaveSheets() {
    if (!store_) return;
    changed_ = true;
    if (!writeInBackground) Flush();
}

void SaveGame::MarkChanged(int pack) {
    const size_t slot = SlotOf(pack);
    if (slot < dirty_.size()) dirty_[slot] = true;
}

void SaveGame::Fold() {
    foldWanted_ = true;
}

bool SaveGame::Flush() {
    if (!store_ || store_->Flush()) return true;
    GetEngine().GetLog().Write("save: writing " + std::string(kFileName) + " failed (" +
                               store_->FailureText() + "); the next save tries again");
    return false;
}

void SaveGame::StoreCover(int pack, int width, int height, std::vector<uint8_t> rgba) {
    auto cover = std::make_shared<PngJob>(width, height, std::move(rgba));
    if (!store_) {
        // No file: the record takes the PNG at once.
        pending_[pack] = std::move(cover);
        SettleCovers(true);
        return;
    }
    cover->Start();
    pending_[pack] = std::move(cover);
    MarkChanged(pack);
    SaveSheets();
}

void SaveGame::ResetSheet(int pack) {
    pending_.erase(pack);
    if (sheetsSave* entry = save.SheetFor(pack)) entry->ResetForNextLevel();
    MarkChanged(pack);
    // A level's end leaves "save.json" whole, the journal empty.
    Fold();
}

void SaveGame::TakeCovers() {
    SettleCovers(true);
}

void SaveGame::SettleCovers(bool wait) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        PngJob& cover = *it->second;
        if (!wait && !cover.Ready()) {
            ++it;
            continue;
        }
        const std::vector<uint8_t>& png = cover.Png();
        if (sheetsSave* entry = save.SheetFor(it->first)) {
            // The entry's text is made again from its new bytes at the next fold.
            if (const size_t slot = SlotOf(it->first); slot < packIds_.size()) writer_.Invalidate(slot);
            if (!png.empty())
                entry->bytes = png;
            else
                GetEngine().GetLog().Write("cover: encoding the cover failed; its previous save is kept");
        }
        it = pending_.erase(it);
    }
}

} // namespace sw
