/*
 * Keeps typed values by key, notes when they change, and turns them into text lines and back. The
 * setters and DeleteKey raise the dirty flag when they alter the map, while FromText fills the map
 * directly and leaves the flag alone. Text values go through Escape on the way out and Unescape on
 * the way in. FromText judges each line by itself and adds to what the map already holds instead
 * of clearing it first.
 */
#include "platform/Preferences.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace sw {

std::int32_t Preferences::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return 0;
}

float Preferences::GetFloat(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return 0;
}

std::string Preferences::GetString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return {};
}

void Preferences::Set(const std::string& key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == v) return;
    values_[key] = std::move(v);
    dirty_ = true;
}

void Preferences::SetInt(const std::string& key, std::int32_t v) {
    Set(key, v);
}
void Preferences::SetFloat(const std::string& key, float v) {
    Set(key, v);
}
void Preferences::SetString(const std::string& key, std::string v) {
    Set(key, std::move(v));
}

void Preferences::DeleteKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

namespace {

// A raw line feed would end the stored line early, so it becomes a backslash and n. The backslash
// itself is doubled so that Unescape can tell a real one from the start of an escape.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character has nothing after it to decode, so the whole value is
        // refused.
        if (++i == s.size()) return false;
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool ValidKey(std::string_view k) {
    if (k.empty() || k.size() > 256) return false;
    // Where char is signed, bytes of 0x80 and above would be negative and fail as control
    // characters; the cast lets UTF-8 keys through.
    for (char c : k)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    return true;
}

} // namespace

std::string Preferences::ToText() const {
    std::string out;
    char buf[64];
    for (const auto& [key, v] : values_) {
        if (auto* i = std::get_if<std::int32_t>(&v)) {
            out += "i\t" + key + "\t" + std::to_string(*i) + "\n";
        } else if (auto* f = std::get_if<float>(&v)) {
            // Nine significant digits bring a float back exactly.
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
            out += "f\t" + key + "\t" + buf + "\n";
        } else {
            out += "s\t" + key + "\t" + Escape(std::get<std::string>(v)) + "\n";
        }
    }
    return out;
}

int Preferences::FromText(const std::string& text, std::vector<std::string>* clamped) {
    int bad = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without its line feed was cut short by a crash mid-write: not trusted.
        if (end == std::string::npos) {
            ++bad;
            break;
        }
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        // With kind i, key coins and value 5, the tabs sit at 1 and 7, so the key is the 5
        // characters from 2. Requiring the first tab at 1 makes the kind exactly one character;
        // further tabs belong to the value.
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t1 != 1 || t2 == std::string_view::npos) {
            ++bad;
            continue;
        }
        char kind = line[0];
        std::string key(line.substr(2, t2 - 2));
        std::string_view val = line.substr(t2 + 1);
        if (!ValidKey(key)) {
            ++bad;
            continue;
        }
        if (kind == 'i') {
            std::int32_t v = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), v);
            // On overflow from_chars leaves v alone but still moves p past the digits, so p at the
            // end means the whole value was a number: 3000000000 becomes 2147483647, while
            // 3000000000x counts as bad.
            if (ec == std::errc::result_out_of_range && p == val.data() + val.size()) {
                // A whole number too large for the store: the nearest bound, not a lost key.
                v = val.front() == '-' ? INT32_MIN : INT32_MAX;
                if (clamped) clamped->push_back(key + " " + std::string(val));
            } else if (ec != std::errc() || p != val.data() + val.size()) {
                ++bad;
                continue;
            }
            values_[key] = v;
        } else if (kind == 'f') {
            float v = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), v);
            // from_chars also accepts inf and nan, hence the finite check.
            if (ec != std::errc() || p != val.data() + val.size() || !std::isfinite(v)) {
                ++bad;
                continue;
            }
            values_[key] = v;
        } else if (kind == 's') {
            std::string v;
            if (!Unescape(val, v)) {
                ++bad;
                continue;
            }
            values_[key] = std::move(v);
        } else {
            ++bad;
        }
    }
    return bad;
}

} // namespace sw
