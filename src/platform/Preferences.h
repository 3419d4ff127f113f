#pragma once
// The preferences store: typed int / float / text keys. A missing key reads 0, 0.0 or "".
// A key holds one kind at a time; reading it as another kind gives that kind's default.
//
// Stored form (one key per line, so a damaged file loses only the lines it damaged):
//   i<TAB>key<TAB>123
//   f<TAB>key<TAB>0.5
//   s<TAB>key<TAB>text with \t \n \\ escaped

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace sw {

class Preferences {
  public:
    using Value = std::variant<std::int32_t, float, std::string>;

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    std::int32_t GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    void SetInt(const std::string& key, std::int32_t v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, std::string v);
    void DeleteKey(const std::string& key);

    const std::map<std::string, Value>& All() const { return values_; }

    // Changed since the last MarkClean (the engine flushes at the end of such a frame).
    bool Dirty() const { return dirty_; }
    void MarkClean() { dirty_ = false; }

    std::string ToText() const;
    // Reads what it can; returns the number of lines it could not read. An integer beyond 32 bits is
    // read as the nearest bound, and its line (key and stored text) added to clamped when given.
    int FromText(const std::string& text, std::vector<std::string>* clamped = nullptr);

  private:
    void Set(const std::string& key, Value v);
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

} // namespace sw
