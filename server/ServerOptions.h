#pragma once

#include <optional>
#include <string>

// The command line of scratchword-stats.
//
//   --bind ADDR          numeric address to listen on (default 127.0.0.1)
//   --port N             TCP port, 0 for any free one (default 8088)
//   --db PATH|URI        SQLite file (default stats.sqlite in the current folder)
//                        or a postgresql:// connection URI
//   --web DIR            also serve the files of DIR at /
//   --threads N          event-loop threads (default: one per CPU, at most 64)
//   --read-timeout S     seconds for a request to arrive, and for a reply to drain (default 10)
//   --idle-timeout S     seconds a keep-alive connection may sit idle (default 60)
//   --sync full|normal   SQLite: fsync every commit (full, default), or leave it to
//                        checkpoints (normal: a crash of the process loses nothing,
//                        a power cut may lose the last acknowledged reports)
struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8088;
    std::string db = "stats.sqlite";
    std::string web;
    int threads = 0; // 0: one per CPU
    int readTimeoutSeconds = 10;
    int idleTimeoutSeconds = 60;
    bool fsyncEachCommit = true;
    bool help = false;

    // The options, or empty with `error` set to one line.
    static std::optional<ServerOptions> Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};
