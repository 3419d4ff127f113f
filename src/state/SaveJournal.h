#pragma once
// The save file's journal: one small file per pack ("save.pack3.journal"), holding that pack's
// whole sheet entry as it stands after the last step that changed it, so that a stroke writes its
// cover once instead of the whole save file. The entry in a non-empty journal file is newer than
// the one in "save.json"; folding writes "save.json" whole and empties the journal files, in the
// same commit.
//
// The text form (a text file, so the browser's storage mirror can hold it as it holds the others):
//
//     sheet <pack id>
//     <hint1Count> <isHint2> <language> <number of cover bytes>
//     <the cover bytes in Base64>
//     end
//
// An empty file is an empty journal.

#include "state/SaveRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The text of one pack's journal file for the entry `fields` with the cover bytes `bytes`.
std::string WriteJournal(int packId, const sheetsSave& fields, const std::vector<uint8_t>& bytes);

enum class JournalRead { Empty, Entry, Damaged };
// Reads one pack's journal file: Entry fills out, Empty (no text) and Damaged leave it alone.
JournalRead ReadJournal(std::string_view text, int packId, sheetsSave& out);

} // namespace sw
