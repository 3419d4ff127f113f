#pragma once
// The content check: proves every pack fits the game's limits before it ships.

#include "app/Assets.h"

#include <string>
#include <vector>

namespace sw {

// One line per fault; empty when the content is clean.
std::vector<std::string> CheckContent(const Assets& assets);

} // namespace sw
