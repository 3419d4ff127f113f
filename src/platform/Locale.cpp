/*
 * Derives a language and a decimal sign from locale tags, and reads, checks and writes calendar
 * days. An override tag sets both language and number format; otherwise each is looked up in its
 * own environment variables. Both setters reduce the tag through PrimaryLanguage, so region and
 * encoding have no influence.
 */
#include "platform/Locale.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>

namespace sw {

// "pt_BR.UTF-8" gives "pt". Empty means no usable language: "C.UTF-8" is cut to "c" and rejected,
// as is anything with characters outside a to z.
std::string PrimaryLanguage(const std::string& tag) {
    std::string out;
    for (char c : tag) {
        if (c == '-' || c == '_' || c == '.' || c == '@') break;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (out == "c" || out == "posix") return {};
    for (char c : out)
        if (c < 'a' || c > 'z') return {};
    return out;
}

namespace {

// The first variable with a non-empty value wins, so one set to "" does not hide those after it.
const char* FirstSet(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) return v;
    }
    return "";
}

// Languages whose usual number format writes a decimal comma.
bool UsesDecimalComma(const std::string& lang) {
    static const std::set<std::string> comma{"ru", "uk", "be", "es", "pt", "id", "fr", "nl", "it", "de", "pl",
                                             "cs", "sk", "tr", "sv", "da", "fi", "nb", "no", "el", "ro", "hu",
                                             "bg", "hr", "sr", "sl", "lt", "lv", "et", "vi", "kk"};
    return comma.count(lang) != 0;
}

} // namespace

Locale Locale::FromEnvironment(const std::string& overrideTag) {
    Locale l;
    if (!overrideTag.empty()) {
        l.SetLanguageTag(overrideTag);
        l.SetNumberTag(overrideTag);
    } else {
        l.SetLanguageTag(FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
        l.SetNumberTag(FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}));
    }
    return l;
}

void Locale::SetLanguageTag(const std::string& tag) {
    language_ = PrimaryLanguage(tag);
}

void Locale::SetNumberTag(const std::string& tag) {
    // An unknown or empty language falls back to the point.
    decimal_.assign(1, UsesDecimalComma(PrimaryLanguage(tag)) ? ',' : '.');
}

Date Locale::Today() const {
    // A fixed day takes precedence over the system clock.
    if (fixedToday_) return today_;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string Locale::FormatDay(Date d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", d.year, d.month, d.day);
    return buf;
}

bool Locale::ValidDate(Date d) {
    // The month must be checked before it indexes days below.
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year by the 400 rule, while 1900 is not.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int max = days[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day <= max;
}

// Accepts a bare day or one followed by a space or 'T', which covers FormatDay's output; text
// after that separator is not examined. On failure out keeps its old value.
bool Locale::ParseDay(const std::string& text, Date& out) {
    if (text.size() < 10) return false;
    // Checking the digits first lets num subtract '0' without further tests.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[static_cast<size_t>(i)]))) return false;
    if (text[4] != '-' || text[7] != '-') return false;
    if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return false;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i)
            v = v * 10 + (text[static_cast<size_t>(i)] - '0');
        return v;
    };
    Date d{num(0, 4), num(5, 2), num(8, 2)};
    if (!ValidDate(d)) return false;
    out = d;
    return true;
}

} // namespace sw
