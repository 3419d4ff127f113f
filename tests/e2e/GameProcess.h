#pragma once
// Runs the game binary headless with a script of protocol commands and collects its replies.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sw::test {

struct GameRun {
    int exitCode = -1;
    std::vector<nlohmann::json> replies; // one per command line, in order
    std::string stderrText;
};

// A running game, driven one command at a time (for runs whose next step depends on what it shows).
class GameSession {
  public:
    // stderrPath: where the game's stderr goes (default: nowhere). beforeExec runs in the child just
    // before the game starts (to drop a privilege, say).
    explicit GameSession(const std::vector<std::string>& args, const std::string& stderrPath = "",
                         const std::function<void()>& beforeExec = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    // Sends one command line and returns its reply (null when the game has gone).
    nlohmann::json Send(const std::string& line);
    nlohmann::json Send(const nlohmann::json& cmd) { return Send(cmd.dump()); }
    // Closes its input and waits; the exit code, or -1.
    int Finish();
    // Kills it at once (SIGKILL), as a crash or a power cut would.
    void Kill();

  private:
    int pid_ = -1, in_ = -1, out_ = -1;
    std::string buffer_;
};

// Spells the level's word with taps on its tiles (letters of any script); the word check runs after.
bool SpellWord(GameSession& game, bool backwards = false);

// Writes the commands to a script file and runs `scratchword --headless --script FILE ARGS...`.
GameRun RunGame(const std::vector<std::string>& commands, const std::vector<std::string>& args);
// A fresh folder "sw-e2e-TAG-XXXXXX" in the temp folder, removed when the test program ends.
std::string TempDir(const std::string& tag);

} // namespace sw::test
