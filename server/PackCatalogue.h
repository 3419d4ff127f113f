#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace sw {

// The packs and levels that exist, read from the game's packs.json: an array
// of packs, each with an integer "id" and a "pictures" array, one picture a
// level. Reports and fetches for anything else are refused, so nobody can
// fill the store with rows for levels no player will ever see.
class PackCatalogue {
  public:
    static std::unique_ptr<PackCatalogue> Load(const std::string& path, std::string& error);

    bool Has(std::int32_t pack, std::int32_t level) const; // level counted from 1
    std::size_t Packs() const { return levels.size(); }

  private:
    std::unordered_map<std::int32_t, std::int32_t> levels; // pack id -> its level count
};

} // namespace sw
