#pragma once
// The automation protocol: one JSON command per input line, exactly one JSON reply per line.
// Commands: step, tap, drag, settle, state, pause, resume, screenshot, layout, resize, syncLink, syncNow,
// quit (see the README).

#include <istream>
#include <ostream>
#include <string>

namespace sw {

class Game;

class ScriptRunner {
  public:
    explicit ScriptRunner(Game& game) : game_(game) {}
    // Reads commands until "quit" or the end of input; returns the process exit code.
    int Run(std::istream& in, std::ostream& out);
    // One command line in, one reply line out (without the line feed). Sets quit on "quit".
    std::string Handle(const std::string& line, bool& quit);

  private:
    Game& game_;
};

} // namespace sw
