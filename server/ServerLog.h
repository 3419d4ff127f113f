#pragma once

#include <string_view>

// The server's diagnostic log: one line per event on stderr, with a UTC time
// stamp. Lines from different threads never interleave.
class ServerLog {
  public:
    static void Error(std::string_view what);
    static void Info(std::string_view what);
    // A refused request. Anyone can send those, so they are capped at a few
    // lines a second and the rest only counted, lest the log become the attack.
    static void Rejected(std::string_view what);
};
