#pragma once
// "save.json" as text: the compact JSON form of the save record, written and read.
//
// The form is {"sheets":[E,...],"premiumSheets":[E,...]} with every entry E as
// {"bytes":[0],"hint1Count":0,"isHint2":0,"language":0}: no whitespace, members
// in that order, the PNG bytes as decimal numbers.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/SaveRecord.h"

namespace sw {

// Serializes the record. Because the file is rewritten after every stroke
// while usually one entry changed, each entry's text is kept and reused until
// the entry differs from the copy it was made from.
class SaveJsonWriter {
  public:
    using Parts = std::vector<std::shared_ptr<const std::string>>;

    std::string Write(const saveFile& save);
    // The same text as consecutive parts, to be written one after another
    // (SaveWriter takes them as they are). The parts are immutable and shared
    // with the cache, so they stay valid while a writer thread holds them.
    Parts WriteParts(const saveFile& save);
    // The same; positions gets, for every entry (sheets, then premiumSheets),
    // the index of its part.
    Parts WriteParts(const saveFile& save, std::vector<size_t>& positions);

    // Appends one entry's text (no cache).
    static void AppendEntry(const sheetsSave& entry, std::string& out);
    // The same for an entry whose cover bytes are held apart.
    static void AppendEntry(const std::vector<uint8_t>& bytes, const sheetsSave& fields, std::string& out);

  private:
    struct CachedEntry {
        sheetsSave source;                       // the entry as it was when text was made
        std::shared_ptr<const std::string> text; // null until made
    };
    const std::shared_ptr<const std::string>& EntryText(const sheetsSave& entry, CachedEntry& cache);
    void AddArray(const std::vector<sheetsSave>& entries, std::vector<CachedEntry>& cache, Parts& out,
                  std::vector<size_t>* positions);

    std::vector<CachedEntry> sheets_;
    std::vector<CachedEntry> premiumSheets_;
};

// One-shot serialization without a cache.
std::string WriteSaveJson(const saveFile& save);

// Parses a save file: the form above, or any valid JSON with whitespace,
// members in any order and unknown members ignored. Arrays shorter than 20 or
// 10 entries are padded with fresh entries and longer ones cut; a missing
// member keeps its fresh value. Anything else (invalid JSON, a value of the
// wrong type, a byte outside 0..255, a non-integer or an integer beyond 32 bits)
// fails the whole read: returns false and leaves out untouched.
bool ReadSaveJson(std::string_view text, saveFile& out);

// What reading a damaged file kept and lost.
struct SaveReadReport {
    bool damaged = false;       // anything at all was wrong
    std::vector<int> lostPacks; // packs whose entry could not be read: fresh (pristine cover, no hints)
};
// Reads as far as the text goes: every entry that parses is kept, each damaged or unreachable one
// is fresh. Never fails; out is replaced (an unreadable text gives the fresh record).
SaveReadReport ReadSaveJsonAsFarAsItGoes(std::string_view text, saveFile& out);

} // namespace sw
