#include "state/SaveCodec.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cstring>

namespace sw {

namespace {

// "0,".."255," padded to four bytes, so a byte is written with one fixed
// four-byte copy and the pointer advanced by its real length.
struct ByteText {
    char text[4];
    uint8_t length;
};

constexpr std::array<ByteText, 256> MakeByteTexts() {
    std::array<ByteText, 256> table{};
    for (int v = 0; v < 256; ++v) {
        ByteText& t = table[v];
        int n = 0;
        if (v >= 100) t.text[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10) t.text[n++] = static_cast<char>('0' + v / 10 % 10);
        t.text[n++] = static_cast<char>('0' + v % 10);
        t.text[n++] = ',';
        t.length = static_cast<uint8_t>(n);
    }
    return table;
}
constexpr std::array<ByteText, 256> kByteTexts = MakeByteTexts();

void AppendInt(int32_t value, std::string& out) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendBytes(const std::vector<uint8_t>& bytes, std::string& out) {
    out += '[';
    if (!bytes.empty()) {
        const size_t start = out.size();
        // Four bytes of room per value plus the slack of the fixed-size copy.
        out.resize(start + bytes.size() * 4 + 4);
        char* p = out.data() + start;
        for (const uint8_t b : bytes) {
            const ByteText& t = kByteTexts[b];
            std::memcpy(p, t.text, 4);
            p += t.length;
        }
        out.resize(static_cast<size_t>(p - out.data()) - 1); // drop the last ','
    }
    out += ']';
}

} // namespace

void SaveJsonWriter::AppendEntry(const sheetsSave& entry, std::string& out) {
    out += "{\"bytes\":";
    AppendBytes(entry.bytes, out);
    out += ",\"hint1Count\":";
    AppendInt(entry.hint1Count, out);
    out += ",\"isHint2\":";
    AppendInt(entry.isHint2, out);
    out += ",\"language\":";
    AppendInt(entry.language, out);
    out += '}';
}

const std::string& SaveJsonWriter::EntryText(const sheetsSave& entry, CachedEntry& cache) {
    if (!cache.valid || !(cache.source == entry)) {
        cache.text.clear();
        AppendEntry(entry, cache.text);
        cache.source = entry;
        cache.valid = true;
    }
    return cache.text;
}

void SaveJsonWriter::AppendArray(const std::vector<sheetsSave>& entries, std::vector<CachedEntry>& cache,
                                 std::string& out) {
    if (cache.size() < entries.size()) cache.resize(entries.size());
    out += '[';
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        out += cache[i].text; // brought up to date by Write
    }
    out += ']';
}

std::string SaveJsonWriter::Write(const saveFile& save) {
    // Bring the cache up to date first so the result is built in one allocation.
    if (sheets_.size() < save.sheets.size()) sheets_.resize(save.sheets.size());
    if (premiumSheets_.size() < save.premiumSheets.size()) premiumSheets_.resize(save.premiumSheets.size());
    size_t total = 64 + save.sheets.size() + save.premiumSheets.size();
    for (size_t i = 0; i < save.sheets.size(); ++i) total += EntryText(save.sheets[i], sheets_[i]).size();
    for (size_t i = 0; i < save.premiumSheets.size(); ++i)
        total += EntryText(save.premiumSheets[i], premiumSheets_[i]).size();

    std::string out;
    out.reserve(total);
    out += "{\"sheets\":";
    AppendArray(save.sheets, sheets_, out);
    out += ",\"premiumSheets\":";
    AppendArray(save.premiumSheets, premiumSheets_, out);
    out += '}';
    return out;
}

std::string WriteSaveJson(const saveFile& save) {
    std::string out;
    out += "{\"sheets\":[";
    for (size_t i = 0; i < save.sheets.size(); ++i) {
        if (i > 0) out += ',';
        SaveJsonWriter::AppendEntry(save.sheets[i], out);
    }
    out += "],\"premiumSheets\":[";
    for (size_t i = 0; i < save.premiumSheets.size(); ++i) {
        if (i > 0) out += ',';
        SaveJsonWriter::AppendEntry(save.premiumSheets[i], out);
    }
    out += "]}";
    return out;
}

namespace {

using simdjson::dom::element;

bool ReadInt32(element value, int32_t& out) {
    int64_t v = 0;
    if (value.get_int64().get(v) != simdjson::SUCCESS) return false;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ReadBytes(element value, std::vector<uint8_t>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) return false;
    out.clear();
    out.reserve(array.size());
    for (element item : array) {
        uint64_t v = 0;
        if (item.get_uint64().get(v) != simdjson::SUCCESS || v > 255) return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool ReadEntry(element value, sheetsSave& out) {
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) return false;
    for (const auto field : object) {
        const std::string_view key = field.key;
        bool ok = true;
        if (key == "bytes") ok = ReadBytes(field.value, out.bytes);
        else if (key == "hint1Count") ok = ReadInt32(field.value, out.hint1Count);
        else if (key == "isHint2") ok = ReadInt32(field.value, out.isHint2);
        else if (key == "language") ok = ReadInt32(field.value, out.language);
        if (!ok) return false;
    }
    return true;
}

// Fills the first count entries from the array; extra entries are skipped
// unread, fewer keep their fresh values.
bool ReadEntries(element value, std::vector<sheetsSave>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) return false;
    size_t i = 0;
    for (element item : array) {
        if (i == out.size()) break;
        if (!ReadEntry(item, out[i++])) return false;
    }
    return true;
}

} // namespace

bool ReadSaveJson(std::string_view text, saveFile& out) {
    simdjson::dom::parser parser;
    element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return false;
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) return false;

    saveFile read = saveFile::Fresh();
    for (const auto field : object) {
        const std::string_view key = field.key;
        bool ok = true;
        if (key == "sheets") ok = ReadEntries(field.value, read.sheets);
        else if (key == "premiumSheets") ok = ReadEntries(field.value, read.premiumSheets);
        if (!ok) return false;
    }
    out = std::move(read);
    return true;
}

} // namespace sw
