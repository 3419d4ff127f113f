#pragma once
// Runs the game binary headless with a script of protocol commands and collects its replies.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sw::test {

struct GameRun {
    int exitCode = -1;
    std::vector<nlohmann::json> replies; // one per command line, in order
    std::string stderrText;
};

// Writes the commands to a script file and runs `scratchword --headless --script FILE ARGS...`.
GameRun RunGame(const std::vector<std::string>& commands, const std::vector<std::string>& args);
std::string TempDir(const std::string& tag);

} // namespace sw::test
