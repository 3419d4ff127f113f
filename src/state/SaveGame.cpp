#include "state/SaveGame.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PngJob.h"
#include "platform/Store.h"
#include "state/SaveJournal.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace sw {

// The covers of "save.json" not yet decoded (they are most of the file, and a start needs none of
// them before a pack opens): decoded on a thread of their own from the mapped file, and put into
// the record on the main thread before anything reads or writes an entry.
struct SaveGame::LazyCovers {
    MappedFile file;
    std::vector<SaveCoverText> covers;
    std::vector<std::vector<uint8_t>> bytes; // decoded
    std::vector<char> ok;
    std::thread thread;

    std::vector<char> skip;        // the journal holds a newer entry
    std::atomic<bool> stop{false}; // the game ends before it needed them

    void Decode() {
        for (size_t i = 0; i < covers.size() && !stop; ++i) {
            if (skip[i]) continue;
            ok[i] = DecodeSaveCover(covers[i].text, bytes[i]);
        }
    }
    ~LazyCovers() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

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
    StartDecoding();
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
            if (lazy_)
                for (size_t i = 0; i < lazy_->covers.size(); ++i)
                    if (lazy_->covers[i].entry == slot) lazy_->skip[i] = 1;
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
    auto lazy = std::make_unique<LazyCovers>();
    const ReadStatus status = lazy->file.Open(fileDirectory);
    const std::string_view text = lazy->file.Text();
    if (status != ReadStatus::Ok) {
        // No file yet is the first start; anything else is told once.
        if (status != ReadStatus::Missing) {
            GetEngine().GetLog().Write("save: " + std::string(kFileName) + " is " +
                                       DescribeReadStatus(status) + "; starting from fresh progress");
            repair_ = true;
        }
        return;
    }
    const SaveReadReport report = ReadSaveJsonWithoutCovers(text, save, lazy->covers);
    damage_ = report;
    const size_t n = lazy->covers.size();
    if (n == 0) {
        ReportDamage(text);
        return;
    }
    lazy->bytes.resize(n);
    lazy->ok.assign(n, 0);
    lazy->skip.assign(n, 0);
    lazy_ = std::move(lazy);
}

void SaveGame::StartDecoding() {
    if (!lazy_) return;
#ifdef __EMSCRIPTEN__
    lazy_->Decode(); // no threads in the browser
#else
    lazy_->thread = std::thread([l = lazy_.get()] { l->Decode(); });
#endif
}

// Waits for the covers read at start and puts them into their entries, with their texts for the
// next fold; a cover that does not decode costs its entry, told with the rest of the damage.
void SaveGame::InstallCovers() {
    if (!lazy_) return;
    if (lazy_->thread.joinable()) lazy_->thread.join();
    LazyCovers& l = *lazy_;
    for (size_t i = 0; i < l.covers.size(); ++i) {
        const size_t slot = l.covers[i].entry;
        sheetsSave* e = Entry(slot);
        // An entry given new bytes meanwhile (code that replaced the record) keeps them.
        if (!e || l.skip[i] || !e->bytes.empty()) continue;
        if (!l.ok[i]) {
            *e = sheetsSave{};
            damage_.damaged = true;
            damage_.lostPacks.push_back(packIds_[slot]);
            writer_.Invalidate(slot);
            continue;
        }
        e->bytes = std::move(l.bytes[i]);
        writer_.Invalidate(slot); // its text is made at the next fold
        known_[slot].bytesAt = e->bytes.data();
        known_[slot].byteCount = e->bytes.size();
    }
    std::sort(damage_.lostPacks.begin(), damage_.lostPacks.end());
    ReportDamage(l.file.Text());
    lazy_.reset();
}

void SaveGame::ReportDamage(std::string_view text) {
    if (!damage_.damaged) return;
    repair_ = true;
    const SaveReadReport report = std::move(damage_);
    damage_ = {};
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
    // Nothing to write: the covers read at start may go on decoding.
    bool wanted = changed_ || foldWanted_ || repair_ || !pending_.empty();
    for (size_t slot = 0; slot < dirty_.size() && !wanted; ++slot)
        wanted = dirty_[slot] || journal_[slot] > 0;
    if (!wanted) return;
    InstallCovers();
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
    InstallCovers();
    if (!store_) return;
    changed_ = true;
    if (!writeInBackground) Flush();
}

void SaveGame::MarkChanged(int pack) {
    InstallCovers();
    const size_t slot = SlotOf(pack);
    if (slot < dirty_.size()) dirty_[slot] = true;
}

void SaveGame::Fold() {
    foldWanted_ = true;
}

bool SaveGame::Flush() {
    InstallCovers();
    if (!store_ || store_->Flush()) return true;
    GetEngine().GetLog().Write("save: writing " + std::string(kFileName) + " failed (" +
                               store_->FailureText() + "); the next save tries again");
    return false;
}

void SaveGame::StoreCover(int pack, int width, int height, std::vector<uint8_t> rgba) {
    InstallCovers();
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
    InstallCovers();
    pending_.erase(pack);
    if (sheetsSave* entry = save.SheetFor(pack)) entry->ResetForNextLevel();
    MarkChanged(pack);
    // A level's end leaves "save.json" whole, the journal empty.
    Fold();
}

void SaveGame::TakeCovers() {
    InstallCovers();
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
