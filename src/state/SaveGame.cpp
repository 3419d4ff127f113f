#include "state/SaveGame.h"

#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/PngJob.h"
#include "platform/Store.h"

namespace sw {

SaveGame::SaveGame() = default;

SaveGame::~SaveGame() {
    if (!store_) return;
    // The engine's store outlives the scene: what changed last goes with its final commit.
    store_->Flush();
    store_->RemoveSource(sourceId_);
}

void SaveGame::OnCreate() {
    if (dataDir.empty()) return;
    fileDirectory = JoinPath(dataDir, kFileName);
    // Opening the store finishes a commit cut short before the file is read.
    store_ = &GetEngine().AttachStore(dataDir, DataFiles::All());
    Load();
    sourceId_ = store_->AddSource(
        kFileName,
        [this]() -> Store::Producer {
            SettleCovers(false);
            if (!changed_) return {};
            changed_ = false;
            return MakeProducer();
        },
        [this] {
            // The browser's page still encoding a cover: the stroke's ink waits for it.
            for (auto& [pack, cover] : pending_)
                if (cover->Encoding()) return true;
            return false;
        });
}

void SaveGame::Load() {
    std::string text;
    const ReadStatus status = ReadFileStatus(fileDirectory, text);
    if (status != ReadStatus::Ok) {
        // No file yet is the first start; anything else is told once.
        if (status != ReadStatus::Missing)
            GetEngine().GetLog().Write("save: " + std::string(kFileName) + " is " +
                                       DescribeReadStatus(status) + "; starting from fresh progress");
        return;
    }
    const SaveReadReport report = ReadSaveJsonAsFarAsItGoes(text, save);
    if (!report.damaged) return;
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
Store::Producer SaveGame::MakeProducer() {
    std::vector<size_t> positions;
    Store::Parts parts = writer_.WriteParts(save, positions);
    struct Pending {
        size_t part;
        std::shared_ptr<PngJob> cover;
        sheetsSave fields; // the entry's hints and language, bytes left out
    };
    std::vector<Pending> pending;
    for (const auto& [pack, cover] : pending_) {
        const sheetsSave* entry = save.SheetFor(pack);
        if (!entry) continue;
        const size_t index =
            pack < saveFile::kFirstPremiumId
                ? static_cast<size_t>(pack - 1)
                : save.sheets.size() + static_cast<size_t>(pack - saveFile::kFirstPremiumId - 1);
        if (index >= positions.size()) continue;
        sheetsSave fields;
        fields.bytes.clear();
        fields.hint1Count = entry->hint1Count;
        fields.isHint2 = entry->isHint2;
        fields.language = entry->language;
        pending.push_back({positions[index], cover, std::move(fields)});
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

void SaveGame::SaveSheets() {
    if (!store_) return;
    changed_ = true;
    if (!writeInBackground) Flush();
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
    SaveSheets();
}

void SaveGame::ResetSheet(int pack) {
    pending_.erase(pack);
    if (sheetsSave* entry = save.SheetFor(pack)) entry->ResetForNextLevel();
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
            if (!png.empty())
                entry->bytes = png;
            else
                GetEngine().GetLog().Write("cover: encoding the cover failed; its previous save is kept");
        }
        it = pending_.erase(it);
    }
}

} // namespace sw
