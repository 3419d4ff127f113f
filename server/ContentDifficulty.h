#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace sw {

// The content's own difficulty figure of each level, as the content tools
// compute it: the letters of the level's words over the eight languages (a
// letter is one code point; a word the game would refuse counts none) plus
// its rarity, 60 minus the word's familiarity from packs.json, never below 0.
// Read once at start from packs.json and the word lists it names (paths
// relative to its folder), for the ops page.
class ContentDifficulty {
  public:
    static constexpr int kFamiliarWord = 60;

    // Levels of packs whose word list or familiarity cannot be read have no figure.
    static std::unique_ptr<ContentDifficulty> Load(const std::string& packsPath, std::string& error);

    // The figure of a level counted from 1; -1 when there is none.
    int Of(std::int32_t pack, std::int32_t level) const;
    std::size_t Levels() const { return figures.size(); }
    const std::map<std::pair<std::int32_t, std::int32_t>, int>& All() const { return figures; }

    // The letters a word counts (0 when the game would refuse the word).
    static int Letters(const std::string& word);

  private:
    std::map<std::pair<std::int32_t, std::int32_t>, int> figures;
};

} // namespace sw
