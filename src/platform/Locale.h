#pragma once
// The device's language, number format and local date.

#include <string>

namespace sw {

struct Date {
    int year = 1970, month = 1, day = 1;
    friend auto operator<=>(const Date&, const Date&) = default;
};

class Locale {
  public:
    // Reads LC_ALL, LC_MESSAGES, LANG (first one set) for the language; LC_ALL, LC_NUMERIC, LANG
    // for the number format. An explicit tag (e.g. "pt-BR", "uk_UA.UTF-8") overrides both.
    static Locale FromEnvironment(const std::string& overrideTag = "");

    // The primary language subtag, lower case ("uk", "pt", "de"); "" when unknown.
    const std::string& Language() const { return language_; }
    // Decimal separator of the current number format ("." or ",").
    const std::string& DecimalSeparator() const { return decimal_; }

    void SetLanguageTag(const std::string& tag);
    void SetNumberTag(const std::string& tag);

    // The local date: the one given with --date, else the clock's.
    Date Today() const;
    void SetToday(Date d) { today_ = d, fixedToday_ = true; }

    // ISO "YYYY-MM-DD 00:00:00": the stored form of a day, the same on every culture.
    static std::string FormatDay(Date d);
    // Accepts "YYYY-MM-DD" optionally followed by a time; false for anything else or an impossible date.
    static bool ParseDay(const std::string& text, Date& out);
    static bool ValidDate(Date d);

  private:
    std::string language_;
    std::string decimal_ = ".";
    Date today_;
    bool fixedToday_ = false;
};

// The primary language of a tag: "pt-BR" -> "pt", "uk_UA.UTF-8" -> "uk", "C" / "POSIX" -> "".
std::string PrimaryLanguage(const std::string& tag);

} // namespace sw
