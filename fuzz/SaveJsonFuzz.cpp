// save.json reader: a damaged or hostile file either reads as a full record
// (20 and 10 entries) that writes back to text reading as the same record, or
// is refused with the record left exactly as it was.

#include "FuzzCheck.h"
#include "state/SaveCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sw::saveFile record = sw::saveFile::Fresh();
    record.sheets[3].hint1Count = 7; // a record in use, so "untouched" is visible
    record.premiumSheets[9].bytes = {1, 2, 3};
    const sw::saveFile before = record;

    if (!sw::ReadSaveJson(text, record)) {
        FUZZ_CHECK(record == before);
        return 0;
    }
    FUZZ_CHECK(record.sheets.size() == sw::saveFile::kSheetCount);
    FUZZ_CHECK(record.premiumSheets.size() == sw::saveFile::kPremiumSheetCount);

    const std::string written = sw::WriteSaveJson(record);
    sw::saveFile again;
    FUZZ_CHECK(sw::ReadSaveJson(written, again));
    FUZZ_CHECK(again == record);
    // The cached writer the stroke end uses gives the same bytes, also when reused.
    sw::SaveJsonWriter writer;
    FUZZ_CHECK(writer.Write(record) == written);
    FUZZ_CHECK(writer.Write(record) == written);
    return 0;
}
