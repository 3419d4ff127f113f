#pragma once

#include <string_view>

namespace sw {

// The server's diagnostic log on stderr: one line per event, in logfmt
// (key=value pairs, values with spaces quoted), so that log tools can pick
// the fields apart:
//
//   time=2026-01-02T03:04:05.678Z level=error event=store msg="sqlite: cannot commit: database is locked"
//   time=... level=warn event=refused status=400 peer=127.0.0.1 request="POST /x" msg="..."
//
// Lines from different threads never interleave.
class ServerLog {
  public:
    static void Error(std::string_view what);
    static void Info(std::string_view what);
    // A refused request. Anyone can send those, so they are capped at a few
    // lines a second and the rest only counted, lest the log become the attack.
    static void Refused(int status, std::string_view peer, std::string_view request, std::string_view why);
    // Another refusal that is not a request's (a connection over the limit).
    static void Rejected(std::string_view what);
};

} // namespace sw
