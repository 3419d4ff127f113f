#pragma once

#include <optional>
#include <string>

namespace sw {

// The command line of scratchword-stats; Usage() is the --help text and
// describes every option.
struct ServerOptions {
    std::string bind = "127.0.0.1";
    int port = 8088;
    std::string db = "stats.sqlite";
    std::string web;
    std::string packs;
    std::string opsTokenFile; // empty: no ops page
    int threads = 0;          // 0: one per CPU
    int readTimeoutSeconds = 10;
    int writeTimeoutSeconds = 10;
    int idleTimeoutSeconds = 60;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 1000; // per IPv4 address or IPv6 /64; 0: no cap
    int drainSeconds = 5;                // after SIGTERM, still serving while readiness fails
    int reportRate = 10;                 // per second and address; 0: no limit
    int syncRate = 2;                    // sync requests per second and address; 0: no limit
    int syncMaxBytes = 16 * 1024 * 1024; // a sync record's body
    std::string trustedProxy;            // numeric, normalised; empty: none
    bool fsyncEachCommit = true;
    int commitSpacingMicros = 1000; // under load, one commit (and fsync) per this long at most
    bool handover = false;          // share a port already served (a rollout's new binary beside the old)
    bool help = false;

    // The options, or empty with `error` set to one line.
    static std::optional<ServerOptions> Parse(int argc, char** argv, std::string& error);
    static const char* Usage();
};

} // namespace sw
