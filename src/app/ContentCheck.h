#pragma once
// The content check: proves every pack fits the game's limits before it ships.

#include "app/Assets.h"

#include <string>
#include <vector>

namespace sw {

// One line per fault; empty when the content is clean.
std::vector<std::string> CheckContent(const Assets& assets);

// Splits UTF-8 text into its letters (one per code point) and counts UTF-16 code units, as words are
// counted on the phone. false when the text is not valid UTF-8.
bool SplitLetters(const std::string& utf8, std::vector<std::string>& letters, int& utf16Units);

} // namespace sw
