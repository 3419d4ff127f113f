#pragma once
// The save record kept in "save.json": per pack, the scratched cover of the
// level in progress and the hints bought in it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw {

// A sheet entry: the state of one pack's level in progress.
struct sheetsSave {
    // Fewer bytes than this mean no scratched cover is saved.
    static constexpr size_t kMinCoverBytes = 16;

    std::vector<uint8_t> bytes = {0}; // PNG of the scratched cover, or the single 0 of a fresh entry
    int32_t hint1Count = 0;           // answer letters already given by one-letter hints
    int32_t isHint2 = 0;              // 1 once the whole-word hint was bought
    int32_t language = 0;             // language index in force when a hint was last bought

    bool HasSavedCover() const { return bytes.size() >= kMinCoverBytes; }
    // The level was solved: back to fresh, keeping the language.
    void ResetForNextLevel();

    friend bool operator==(const sheetsSave&, const sheetsSave&) = default;
};

struct saveFile {
    static constexpr int kSheetCount = 20;        // ordinary packs 1..20
    static constexpr int kPremiumSheetCount = 10; // premium packs 101..110
    static constexpr int kFirstPremiumId = 100;   // ids from here on are premium (no pack has id 100)

    std::vector<sheetsSave> sheets = std::vector<sheetsSave>(kSheetCount);
    std::vector<sheetsSave> premiumSheets = std::vector<sheetsSave>(kPremiumSheetCount);

    // Whether a pack may have this id: the ids that have a sheet entry.
    static constexpr bool IsPackId(int id) {
        return (id >= 1 && id <= kSheetCount) ||
               (id > kFirstPremiumId && id <= kFirstPremiumId + kPremiumSheetCount);
    }

    // The record in use before any file is read: 20 and 10 fresh entries.
    static saveFile Fresh() { return saveFile{}; }

    // The sheet entry of a pack: id N up to 99 uses sheets[N - 1], id N from
    // 100 on uses premiumSheets[N - 101]. nullptr for an id without an entry.
    sheetsSave* SheetFor(int packId);
    const sheetsSave* SheetFor(int packId) const;

    friend bool operator==(const saveFile&, const saveFile&) = default;
};

} // namespace sw
