/*
 * Resets a pack's entry and looks entries up by pack id; both lookups share the const one's range
 * check.
 */
#include "state/SaveRecord.h"

namespace sw {

void sheetsSave::ResetForNextLevel() {
    bytes.assign(1, 0);
    hint1Count = 0;
    isHint2 = 0;
}

const sheetsSave* saveFile::SheetFor(int packId) const {
    const std::vector<sheetsSave>& list = packId < kFirstPremiumId ? sheets : premiumSheets;
    // Id 101 gives index 0; ids 0 and 100 give -1, so nullptr.
    const int index = packId < kFirstPremiumId ? packId - 1 : packId - (kFirstPremiumId + 1);
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

sheetsSave* saveFile::SheetFor(int packId) {
    return const_cast<sheetsSave*>(static_cast<const saveFile&>(*this).SheetFor(packId));
}

} // namespace sw
