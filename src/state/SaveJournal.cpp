/*
 * Turns one pack's sheet entry into the text of its journal file and back. Writing puts the fields
 * into a header and a line of numbers, then adds the cover in Base64 and an end mark. Reading
 * takes the same lines in the same order and hands the entry over only when the whole text fits.
 * The byte count on the second line links the two directions: the decoder derives the expected
 * text length and the padding from it.
 */
#include "state/SaveJournal.h"

#include <array>
#include <charconv>

namespace sw {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet at compile time, with -1 for characters outside it. '=' is outside too, so the
// decoder handles it before the lookup.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

void AppendBase64(const std::vector<uint8_t>& in, std::string& out) {
    const size_t start = out.size();
    // Grows out once to its final size, four characters per started group of three bytes, and then
    // fills it through p: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.resize(start + (in.size() + 2) / 3 * 4);
    char* p = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    if (i < in.size()) {
        // One byte 0x4D gives v = 0x4D0000, the indices 19 and 16, and so "TQ=="; with two bytes
        // the third character carries data and only the fourth is '='.
        const bool two = i + 1 < in.size();
        const uint32_t v = (uint32_t{in[i]} << 16) | (two ? uint32_t{in[i + 1]} << 8 : 0);
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = two ? kAlphabet[(v >> 6) & 63] : '=';
        *p++ = '=';
    }
}

// Strict: exactly the encoding of `count` bytes, padded.
bool DecodeBase64(std::string_view in, size_t count, std::vector<uint8_t>& out) {
    if (in.size() != (count + 2) / 3 * 4) return false;
    out.resize(count);
    size_t o = 0;
    for (size_t i = 0; i < in.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = in[i + static_cast<size_t>(k)];
            v[k] = c == '=' ? 0 : kDecode[static_cast<unsigned char>(c)];
            if (v[k] < 0) return false;
        }
        const uint32_t w =
            (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        const uint8_t b[3] = {static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8),
                              static_cast<uint8_t>(w)};
        // The last group may stand for fewer than three bytes: for count 4 the second group writes
        // b[0] and stops.
        for (int k = 0; k < 3 && o < count; ++k)
            out[o++] = b[k];
    }
    // The padding must be where the count says, and nothing else may be '='.
    const size_t pad = (3 - count % 3) % 3;
    for (size_t k = 0; k < in.size(); ++k)
        if ((in[k] == '=') != (k >= in.size() - pad)) return false;
    return true;
}

// The next line (without its '\n'); false when there is none.
bool Line(std::string_view& text, std::string_view& line) {
    const size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return false;
    line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    return true;
}

// Space-separated decimal integers filling every value, and nothing else.
template <typename T, size_t N> bool Numbers(std::string_view line, std::array<T, N>& values) {
    const char* p = line.data();
    const char* end = p + line.size();
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) {
            if (p == end || *p != ' ') return false;
            ++p;
        }
        // from_chars skips no spaces and reports a value too large for T as an error, so doubled
        // spaces and overflowing numbers both fail here.
        const auto r = std::from_chars(p, end, values[i]);
        if (r.ec != std::errc() || r.ptr == p) return false;
        p = r.ptr;
    }
    return p == end;
}

} // namespace

std::string WriteJournal(int packId, const sheetsSave& fields, const std::vector<uint8_t>& bytes) {
    std::string out = "sheet " + std::to_string(packId) + "\n" + std::to_string(fields.hint1Count) + " " +
                      std::to_string(fields.isHint2) + " " + std::to_string(fields.language) + " " +
                      std::to_string(bytes.size()) + "\n";
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4 + 6);
    AppendBase64(bytes, out);
    out += "\nend\n";
    return out;
}

JournalRead ReadJournal(std::string_view text, int packId, sheetsSave& out) {
    if (text.empty()) return JournalRead::Empty;
    std::string_view head, fields, cover, tail;
    // A written journal has four line ends, the last one closing the text, so a file cut short at
    // any point fails one of these reads.
    if (!Line(text, head) || !Line(text, fields) || !Line(text, cover) || !Line(text, tail) ||
        !text.empty() || tail != "end" || head != "sheet " + std::to_string(packId))
        return JournalRead::Damaged;
    std::array<int32_t, 3> ints{};
    std::array<size_t, 1> count{};
    // The cover size is parsed apart because it is a size_t while the others are int32_t: "3 0 1
    // 16" splits into "3 0 1" and "16".
    const size_t last = fields.rfind(' ');
    if (last == std::string_view::npos || !Numbers(fields.substr(0, last), ints) ||
        !Numbers(fields.substr(last + 1), count))
        return JournalRead::Damaged;
    sheetsSave entry;
    // Decodes into a local entry, so that out stays as it was when the cover fails.
    if (!DecodeBase64(cover, count[0], entry.bytes)) return JournalRead::Damaged;
    entry.hint1Count = ints[0];
    entry.isHint2 = ints[1];
    entry.language = ints[2];
    out = std::move(entry);
    return JournalRead::Entry;
}

} // namespace sw
