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

// Serializes the record. Each entry's text is kept and reused until the
// entry is marked changed (Invalidate): its owner knows what changed, so no
// entry is compared byte by byte with an old copy.
class SaveJsonWriter {
  public:
    using Parts = std::vector<std::shared_ptr<const std::string>>;

    // Entry index (sheets, then premiumSheets) whose text is made again at the next write.
    void Invalidate(size_t index);
    void InvalidateAll();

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
    void AddArray(const std::vector<sheetsSave>& entries, size_t first, Parts& out,
                  std::vector<size_t>* positions);

    std::vector<std::shared_ptr<const std::string>> texts_; // per entry; null until made
    size_t sheetCount_ = 0;                                 // the record's first array when texts_ was made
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

// The same without decoding the covers, which are most of the file: each entry read keeps empty
// bytes, and covers gets its cover's text (the byte array after its '[', up to and with its ']'),
// pointing into text, for DecodeSaveCover. A cover that then does not decode costs its entry.
struct SaveCoverText {
    size_t entry; // sheets, then premiumSheets
    std::string_view text;
};
SaveReadReport ReadSaveJsonWithoutCovers(std::string_view text, saveFile& out,
                                         std::vector<SaveCoverText>& covers);
bool DecodeSaveCover(std::string_view text, std::vector<uint8_t>& out);

} // namespace sw
