/*
 * Picks one language's alphabet or one level's word out of the content lists. Word reports a
 * refusal as text and success as an empty string, which LevelScript tests before it changes the
 * level.
 */
#include "level/LevelContent.h"

#include "level/WordRule.h"
#include "platform/Split.h"

namespace sw {

bool LevelContent::Alphabet(std::string_view file, int g, std::vector<std::string>& letters) {
    const std::vector<std::string> lines = Split(file, '\n');
    // The sign is tested first, because a negative index cast to size_t would become huge.
    if (g < 0 || static_cast<std::size_t>(g) >= lines.size()) {
        letters.clear();
        return false;
    }
    // A view into lines, which must outlive it. Without a "/" the find gives npos and substr keeps
    // the whole line.
    const std::string_view line = lines[static_cast<std::size_t>(g)];
    letters = Split(line.substr(0, line.find('/')), ' ');
    return true;
}

std::string LevelContent::Word(const std::vector<std::string>& words, int level, int maxLevels, int g,
                               std::string& word, std::vector<std::string>& letters) {
    // These early refusals leave word and letters untouched; later ones have already overwritten
    // word.
    if (level < 0 || level >= maxLevels) return "the pack has " + std::to_string(maxLevels) + " levels";
    if (static_cast<std::size_t>(level) >= words.size())
        return "the word list has " + std::to_string(words.size()) + " lines";
    const std::vector<std::string> parts = Split(words[static_cast<std::size_t>(level)], '/');
    if (g < 0 || static_cast<std::size_t>(g) >= parts.size())
        return "the line has no word for language " + std::to_string(g);
    word = parts[static_cast<std::size_t>(g)];
    switch (WordRule::Check(word, letters)) {
    case WordFault::None:
        return {};
    case WordFault::NotUtf8:
        return "the word is not UTF-8";
    case WordFault::BeyondBmp:
        return "the word has letters beyond the Basic Multilingual Plane";
    case WordFault::Empty:
        return "the word is empty";
    case WordFault::ControlChar:
        return "the word holds a control character";
    // The message counts letters, so it relies on the check filling them even for a word it
    // refuses.
    case WordFault::TooLong:
        return "the word has " + std::to_string(letters.size()) + " letters, more than " +
               std::to_string(WordRule::kMaxWordLetters);
    }
    return {};
}

} // namespace sw
