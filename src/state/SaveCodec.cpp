#include "state/SaveCodec.h"

#include "state/SaveBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>
#include <thread>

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
    AppendEntry(entry.bytes, entry, out);
}

void SaveJsonWriter::AppendEntry(const std::vector<uint8_t>& bytes, const sheetsSave& entry,
                                 std::string& out) {
    out += "{\"bytes\":";
    AppendBytes(bytes, out);
    out += ",\"hint1Count\":";
    AppendInt(entry.hint1Count, out);
    out += ",\"isHint2\":";
    AppendInt(entry.isHint2, out);
    out += ",\"language\":";
    AppendInt(entry.language, out);
    out += '}';
}

void SaveJsonWriter::Invalidate(size_t index) {
    if (index < texts_.size()) texts_[index].reset();
}

void SaveJsonWriter::InvalidateAll() {
    texts_.clear();
}

namespace {
const auto kOpen = std::make_shared<const std::string>("{\"sheets\":[");
const auto kComma = std::make_shared<const std::string>(",");
const auto kMiddle = std::make_shared<const std::string>("],\"premiumSheets\":[");
const auto kClose = std::make_shared<const std::string>("]}");
} // namespace

void SaveJsonWriter::AddArray(const std::vector<sheetsSave>& entries, size_t first, Parts& out,
                              std::vector<size_t>* positions) {
    if (texts_.size() < first + entries.size()) texts_.resize(first + entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out.push_back(kComma);
        if (positions) positions->push_back(out.size());
        std::shared_ptr<const std::string>& text = texts_[first + i];
        if (!text) {
            auto made = std::make_shared<std::string>();
            AppendEntry(entries[i], *made);
            text = std::move(made);
        }
        out.push_back(text);
    }
}

SaveJsonWriter::Parts SaveJsonWriter::WriteParts(const saveFile& save) {
    std::vector<size_t> unused;
    return WriteParts(save, unused);
}

SaveJsonWriter::Parts SaveJsonWriter::WriteParts(const saveFile& save, std::vector<size_t>& positions) {
    Parts parts;
    parts.reserve(4 + 2 * (save.sheets.size() + save.premiumSheets.size()));
    positions.clear();
    parts.push_back(kOpen);
    if (sheetCount_ != save.sheets.size()) InvalidateAll(); // a record of another shape
    sheetCount_ = save.sheets.size();
    AddArray(save.sheets, 0, parts, &positions);
    parts.push_back(kMiddle);
    AddArray(save.premiumSheets, save.sheets.size(), parts, &positions);
    parts.push_back(kClose);
    return parts;
}

std::string SaveJsonWriter::Write(const saveFile& save) {
    const Parts parts = WriteParts(save);
    size_t total = 0;
    for (const auto& part : parts)
        total += part->size();
    std::string out;
    out.reserve(total);
    for (const auto& part : parts)
        out += *part;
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

// A strict JSON reader made for this one record: it walks the text once,
// parsing the byte arrays straight into the entries (a general DOM would hold
// millions of small numbers first), and validates everything it skips, so that
// only well-formed JSON is accepted.
class SaveParser {
  public:
    explicit SaveParser(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Reads as far as the text goes: every entry that parses is kept; a damaged entry is stepped
    // over to its end and stays fresh; damage outside the entries (a cut, a stray byte) keeps every
    // entry read before it. report.damaged tells whether anything was wrong at all.
    // covers: the byte arrays are not decoded but handed out (entry index, text) for the caller
    // to decode later with DecodeSaveCover; their entries' bytes stay empty until then.
    void ParseFile(saveFile& out, SaveReadReport& report, std::vector<SaveCoverText>* covers = nullptr) {
        std::vector<bool> read(out.sheets.size() + out.premiumSheets.size(), false);
        if (!ParseFrame(out, read)) report.damaged = true;
        if (covers) {
            for (const Deferred& d : deferred_)
                covers->push_back(
                    {d.entry, std::string_view(d.begin, static_cast<size_t>(d.close - d.begin) + 1)});
        } else if (!DecodeCovers(out, read)) {
            report.damaged = true;
        }
        if (!report.damaged) return;
        for (size_t i = 0; i < read.size(); ++i)
            if (!read[i])
                report.lostPacks.push_back(i < out.sheets.size() ? static_cast<int>(i) + 1
                                                                 : static_cast<int>(i - out.sheets.size()) +
                                                                       saveFile::kFirstPremiumId + 1);
    }

  private:
    static constexpr int kMaxDepth = 256; // deeper nesting is refused, not recursed into

    bool AtEnd() const { return p_ == end_; }
    bool Peek(char c) const { return p_ != end_ && *p_ == c; }
    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool Expect(char c) {
        SkipSpace();
        if (!Peek(c)) return false;
        ++p_;
        return true;
    }

    // Calls member(key) with the parser on the member's value, for each member.
    template <typename Member> bool ParseObject(Member&& member) {
        if (!Expect('{')) return false;
        SkipSpace();
        if (Peek('}')) {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (!ParseString(&key_)) return false;
            if (!Expect(':')) return false;
            SkipSpace();
            if (!member(std::string_view(key_))) return false;
            SkipSpace();
            if (Peek(',')) {
                ++p_;
                continue;
            }
            return Expect('}');
        }
    }

    template <typename Item> bool ParseArray(Item&& item) {
        if (!Expect('[')) return false;
        SkipSpace();
        if (Peek(']')) {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (!item()) return false;
            SkipSpace();
            if (Peek(',')) {
                ++p_;
                continue;
            }
            return Expect(']');
        }
    }

    // The object around the two arrays; false at the first damage (what came before it is kept).
    bool ParseFrame(saveFile& out, std::vector<bool>& read) {
        bool clean = true;
        SkipSpace();
        if (!Expect('{')) return false;
        SkipSpace();
        if (Peek('}')) {
            ++p_;
        } else {
            for (;;) {
                SkipSpace();
                if (!ParseString(&key_) || !Expect(':')) return false;
                SkipSpace();
                bool ok;
                if (key_ == "sheets")
                    ok = ParseEntries(out.sheets, read, 0, clean);
                else if (key_ == "premiumSheets")
                    ok = ParseEntries(out.premiumSheets, read, out.sheets.size(), clean);
                else
                    ok = SkipValue(0);
                if (!ok) return false;
                SkipSpace();
                if (Peek(',')) {
                    ++p_;
                    continue;
                }
                if (!Expect('}')) return false;
                break;
            }
        }
        SkipSpace();
        return clean && p_ == end_;
    }

    // One array of entries. A damaged entry is skipped to its end (clean becomes false); false when
    // the array itself cannot be followed any further.
    bool ParseEntries(std::vector<sheetsSave>& out, std::vector<bool>& read, size_t first, bool& clean) {
        if (!Expect('[')) return false;
        SkipSpace();
        if (Peek(']')) {
            ++p_;
            return true;
        }
        for (size_t i = 0;; ++i) {
            SkipSpace();
            const char* start = p_;
            bool ok;
            if (i < out.size()) {
                sheetsSave entry;
                cover_ = {};
                ok = ParseEntry(entry) && AtSeparator();
                if (ok) {
                    out[i] = std::move(entry);
                    read[first + i] = true;
                    if (cover_.begin) deferred_.push_back({cover_.begin, cover_.close, first + i});
                }
            } else {
                ok = SkipValue(1) && AtSeparator(); // extra entries are ignored
            }
            if (!ok) {
                clean = false;
                p_ = start;
                if (!SkipDamaged()) return false;
            }
            SkipSpace();
            if (Peek(',')) {
                ++p_;
                continue;
            }
            return Expect(']');
        }
    }

    bool AtSeparator() {
        SkipSpace();
        return Peek(',') || Peek(']');
    }

    // Steps over a damaged value without judging it: to the end of its brackets (strings
    // respected), or to the next ',' or closing bracket around it. False at the end of the text.
    bool SkipDamaged() {
        int depth = 0;
        while (p_ != end_) {
            const char c = *p_;
            if (c == '"') {
                for (++p_; p_ != end_ && *p_ != '"'; ++p_)
                    if (*p_ == '\\' && ++p_ == end_) return false;
                if (p_ == end_) return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) return true;
                if (--depth == 0) {
                    ++p_;
                    return true;
                }
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++p_;
        }
        return false;
    }

    bool ParseEntry(sheetsSave& out) {
        return ParseObject([&](std::string_view key) {
            if (key == "bytes") return ParseBytes(out.bytes);
            if (key == "hint1Count") return ParseInt32(out.hint1Count);
            if (key == "isHint2") return ParseInt32(out.isHint2);
            if (key == "language") return ParseInt32(out.language);
            return SkipValue(2);
        });
    }

    // A cover's byte array: its text is only found here (the first ']' after the '[' must close
    // it, as the array may hold nothing but numbers); the values are read by DecodeCovers, every
    // cover of the file side by side.
    bool ParseBytes(std::vector<uint8_t>& out) {
        if (!Expect('[')) return false;
        const auto* close = static_cast<const char*>(std::memchr(p_, ']', static_cast<size_t>(end_ - p_)));
        if (close == nullptr) return false;
        out.clear();
        cover_ = {p_, close};
        p_ = close + 1;
        return true;
    }

    struct Span {
        const char* begin = nullptr; // just after the '['
        const char* close = nullptr; // the ']'
    };
    struct Deferred {
        const char* begin;
        const char* close;
        size_t entry; // sheets, then premiumSheets
    };

    // The byte arrays of every entry read, on up to four threads (the covers are most of the file).
    // An array that does not hold bytes 0..255 costs its entry: it is fresh and counts as not read.
    bool DecodeCovers(saveFile& out, std::vector<bool>& read) {
        const size_t n = deferred_.size();
        std::vector<char> ok(n, 1);
        auto entryAt = [&](size_t e) -> sheetsSave& {
            return e < out.sheets.size() ? out.sheets[e] : out.premiumSheets[e - out.sheets.size()];
        };
        auto work = [&](size_t from, size_t step) {
            for (size_t i = from; i < n; i += step)
                ok[i] = DecodeByteArray(deferred_[i].begin, deferred_[i].close,
                                        entryAt(deferred_[i].entry).bytes);
        };
        size_t threads = 1;
#ifndef __EMSCRIPTEN__
        size_t bytes = 0;
        for (const Deferred& d : deferred_)
            bytes += static_cast<size_t>(d.close - d.begin);
        // Threads pay off only for a file of several covers.
        if (bytes > (4u << 20))
            threads = std::min<size_t>({4, n, std::max(1u, std::thread::hardware_concurrency())});
#endif
        std::vector<std::thread> pool;
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work, t, threads);
        work(0, threads);
        for (std::thread& t : pool)
            t.join();
        bool clean = true;
        for (size_t i = 0; i < n; ++i) {
            if (ok[i]) continue;
            entryAt(deferred_[i].entry) = sheetsSave{};
            read[deferred_[i].entry] = false;
            clean = false;
        }
        return clean;
    }

    bool ParseInt32(int32_t& out) {
        const char* start = p_;
        if (!SkipNumber()) return false;
        int64_t v = 0;
        const auto result = std::from_chars(start, p_, v);
        // A fraction or an exponent stops from_chars early: not an integer.
        if (result.ec != std::errc() || result.ptr != p_) return false;
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<int32_t>(v);
        return true;
    }

    // Validates a JSON number and steps over it.
    bool SkipNumber() {
        if (Peek('-')) ++p_;
        if (AtEnd()) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (static_cast<unsigned>(*p_ - '1') <= 8) {
            while (!AtEnd() && static_cast<unsigned>(*p_ - '0') <= 9)
                ++p_;
        } else {
            return false;
        }
        if (Peek('.')) {
            ++p_;
            if (AtEnd() || static_cast<unsigned>(*p_ - '0') > 9) return false;
            while (!AtEnd() && static_cast<unsigned>(*p_ - '0') <= 9)
                ++p_;
        }
        if (Peek('e') || Peek('E')) {
            ++p_;
            if (Peek('+') || Peek('-')) ++p_;
            if (AtEnd() || static_cast<unsigned>(*p_ - '0') > 9) return false;
            while (!AtEnd() && static_cast<unsigned>(*p_ - '0') <= 9)
                ++p_;
        }
        return true;
    }

    // A string; its unescaped text goes to out when given (keys), else it is
    // only validated.
    bool ParseString(std::string* out) {
        if (!Peek('"')) return false;
        ++p_;
        if (out) out->clear();
        for (;;) {
            if (AtEnd()) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (out) *out += c;
                continue;
            }
            if (AtEnd()) return false;
            const char e = *p_++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                if (out) *out += e;
                break;
            case 'b':
                if (out) *out += '\b';
                break;
            case 'f':
                if (out) *out += '\f';
                break;
            case 'n':
                if (out) *out += '\n';
                break;
            case 'r':
                if (out) *out += '\r';
                break;
            case 't':
                if (out) *out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (!ParseHex4(code)) return false;
                if (code >= 0xD800 && code <= 0xDBFF) { // a surrogate pair
                    unsigned low = 0;
                    if (!(Peek('\\') && (++p_, Peek('u')) && (++p_, ParseHex4(low))) || low < 0xDC00 ||
                        low > 0xDFFF)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return false;
                }
                if (out) AppendUtf8(code, *out);
                break;
            }
            default:
                return false;
            }
        }
    }

    bool ParseHex4(unsigned& code) {
        if (end_ - p_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
            code = code * 16 + d;
        }
        return true;
    }

    static void AppendUtf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool SkipLiteral(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // Validates any value and steps over it.
    bool SkipValue(int depth) {
        if (depth > kMaxDepth) return false;
        SkipSpace();
        if (AtEnd()) return false;
        switch (*p_) {
        case '{':
            return ParseObject([&](std::string_view) { return SkipValue(depth + 1); });
        case '[':
            return ParseArray([&] { return SkipValue(depth + 1); });
        case '"':
            return ParseString(nullptr);
        case 't':
            return SkipLiteral("true");
        case 'f':
            return SkipLiteral("false");
        case 'n':
            return SkipLiteral("null");
        default:
            return SkipNumber();
        }
    }

    const char* p_;
    const char* end_;
    std::string key_;
    Span cover_;                     // the byte array of the entry being parsed
    std::vector<Deferred> deferred_; // the byte arrays of the entries read, decoded at the end
};

} // namespace

bool ReadSaveJson(std::string_view text, saveFile& out) {
    saveFile read = saveFile::Fresh();
    SaveReadReport report;
    SaveParser(text).ParseFile(read, report);
    if (report.damaged) return false;
    out = std::move(read);
    return true;
}

bool DecodeSaveCover(std::string_view text, std::vector<uint8_t>& out) {
    if (text.empty() || text.back() != ']') return false;
    return DecodeByteArray(text.data(), text.data() + text.size() - 1, out);
}

SaveReadReport ReadSaveJsonWithoutCovers(std::string_view text, saveFile& out,
                                         std::vector<SaveCoverText>& covers) {
    saveFile read = saveFile::Fresh();
    SaveReadReport report;
    covers.clear();
    SaveParser(text).ParseFile(read, report, &covers);
    out = std::move(read);
    return report;
}

SaveReadReport ReadSaveJsonAsFarAsItGoes(std::string_view text, saveFile& out) {
    saveFile read = saveFile::Fresh();
    SaveReadReport report;
    SaveParser(text).ParseFile(read, report);
    out = std::move(read);
    return report;
}

} // namespace sw
