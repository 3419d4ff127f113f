#pragma once
// What a level is made of, read from the content: its word, from line `level` of the pack's word
// list in language g, and the alphabet its pool's other letters come from. Content outside the
// game's limits is refused with the reason, for the log.

#include <string>
#include <string_view>
#include <vector>

namespace sw {

struct LevelContent {
    // The letters of language g: line g of the alphabet list up to its first "/", split at every " "
    // (empty entries included). False when the list has no line g.
    static bool Alphabet(std::string_view file, int g, std::vector<std::string>& letters);
    // The word of `level` in language g and its letters; "" when it fits WordRule, else why not.
    static std::string Word(const std::vector<std::string>& words, int level, int maxLevels, int g,
                            std::string& word, std::vector<std::string>& letters);
};

} // namespace sw
