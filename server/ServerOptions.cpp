/*
 * Turns the command line into a ServerOptions value and holds the help text that describes it.
 * Parse starts from the defaults set in the struct and walks the arguments once, overwriting a
 * field for each option it accepts and stopping at the first one it cannot use. The two helpers in
 * the unnamed namespace check numbers and addresses, and write their result only when the whole
 * text is valid. Nothing is opened or looked up here: paths and the database name are stored as
 * given, and only numbers, addresses and the sync mode have their form checked.
 */
#include "ServerOptions.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string_view>

namespace sw {

namespace {

// Reads an unsigned decimal number within min..max, both included. Signs, spaces and trailing
// letters all fail, so "+5" and "10s" are refused, while leading zeros pass. On failure `value`
// keeps what it held, so the caller's default is not disturbed.
bool ParseInt(std::string_view text, int min, int max, int& value) {
    // Nine digits make at most 999999999, which fits a 32-bit int, so the loop below cannot
    // overflow. Any upper bound passed as max has to stay within nine digits too, or its largest
    // values could not be entered.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // For "808" v goes 8, 80, 808.
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    value = v;
    return true;
}

// The address in the text form the server gives its peers, so that
// "::ffff:10.0.0.1" style variants of one address compare equal.
bool NormaliseAddress(std::string_view text, std::string& out) {
    // inet_pton needs a terminated C string, which a string_view does not promise.
    const std::string copy(text);
    unsigned char bytes[16];
    char back[INET6_ADDRSTRLEN];
    // The round trip through binary gives one spelling per address: "0:0:0:0:0:0:0:1" fails as
    // IPv4, parses as IPv6 below and comes back as "::1". Both buffers are sized for IPv6, so they
    // also hold the 4 bytes and shorter text of an IPv4 address.
    if (inet_pton(AF_INET, copy.c_str(), bytes) == 1 && inet_ntop(AF_INET, bytes, back, sizeof back)) {
        out = back;
        return true;
    }
    if (inet_pton(AF_INET6, copy.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, back, sizeof back)) {
        out = back;
        return true;
    }
    return false;
}

} // namespace

// The defaults quoted in this text are typed by hand, so a changed default in ServerOptions has to
// be changed here as well. The text is one string literal with static lifetime, has no newline at
// its end, and must not be freed.
const char* ServerOptions::Usage() {
    return "usage: scratchword-stats [OPTION]...\n"
           "The crowd statistics server of Scratchword.\n"
           "\n"
           "  --bind ADDR            numeric IPv4 or IPv6 address to listen on (default 127.0.0.1)\n"
           "  --port N               TCP port, 0 for any free one (default 8088)\n"
           "  --db PATH|URI          SQLite file (default stats.sqlite in the current folder),\n"
           "                         or a postgresql:// connection URI shared by several instances\n"
           "  --web DIR              also serve the files of DIR at / (GET, HEAD)\n"
           "  --packs FILE           the game's packs.json: only its packs and levels are\n"
           "                         fetched and reported, others get 404 (default: any)\n"
           "  --ops-token-file FILE  serve the level designers' page at /ops/, its data to requests\n"
           "                         with \"Authorization: Bearer TOKEN\", TOKEN the file's first line\n"
           "                         (the file must be this user's and mode 600; default: no page)\n"
           "  --report-rate N        reports a second per client address, bursts of twice that\n"
           "                         (at least 5); 0 turns the limit off (default 10)\n"
           "  --sync-rate N          sync requests a second per client address, bursts of ten\n"
           "                         (or twice N); 0 turns the limit off (default 2)\n"
           "  --sync-max-bytes N     the largest sync record taken, in bytes; larger ones get 413\n"
           "                         (default 16777216)\n"
           "  --trusted-proxy ADDR   numeric address of the reverse proxy whose X-Real-IP header\n"
           "                         names the client (default: none, the header is ignored)\n"
           "  --threads N            event-loop threads (default: one per CPU this process may\n"
           "                         run on, at most 64)\n"
           "  --read-timeout S       seconds for a request to arrive once connected or begun (default 10)\n"
           "  --write-timeout S      seconds a reply may make no progress before the connection\n"
           "                         is cut (default 10)\n"
           "  --idle-timeout S       seconds a keep-alive connection may sit idle (default 60)\n"
           "  --max-connections N    open connections over all threads (default 10000); past it\n"
           "                         the one silent longest makes room, else one idle or with a\n"
           "                         request unfinished for a second, else the newcomer gets 503\n"
           "  --max-connections-per-address N\n"
           "                         open connections per client, an IPv4 address or an IPv6 /64\n"
           "                         (default 1000; the trusted proxy is exempt; 0: no cap)\n"
           "  --sync full|normal     SQLite: fsync every commit (full, default), or leave it to\n"
           "                         checkpoints (normal: a crash of the process loses nothing,\n"
           "                         a power cut may lose the last acknowledged reports)\n"
           "  --commit-spacing US    under load, start a commit at most once every US microseconds,\n"
           "                         so that more reports share each fsync; a report arriving\n"
           "                         while the store is idle is committed at once (default 1000;\n"
           "                         0: each commit as soon as the last one ends)\n"
           "  --drain-seconds S      after SIGTERM, keep serving this long while /readyz says 503,\n"
           "                         each answer closing its connection; a second SIGTERM stops\n"
           "                         at once (default 5; 0: no drain)\n"
           "  --handover             listen even on a port another server already serves, sharing\n"
           "                         it (SO_REUSEPORT) while the old one drains; without it such a\n"
           "                         port is refused\n"
           "  --help                 this text\n"
           "\n"
           "GET /healthz answers 200 while the store answers, 503 otherwise; GET /metrics gives\n"
           "counters in the Prometheus text format.\n"
           "\n"
           "Exit status: 0 stopped by SIGTERM or SIGINT after answering every report received;\n"
           "1 could not start (database, address, web folder, pack list); 2 bad command line;\n"
           "3 stopped because of a failure while running.";
}

// Accepts both "--name value" and "--name=value". When an option is repeated the last one wins,
// since each simply overwrites its field. `error` is written only on failure.
std::optional<ServerOptions> ServerOptions::Parse(int argc, char** argv, std::string& error) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later on the line still makes the whole
            // call fail.
            options.help = true;
            continue;
        }
        // The two options without a value are matched whole, before any splitting. "--handover=1"
        // therefore misses this test and ends up as an unknown option.
        if (arg == "--handover") {
            options.handover = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        bool haveValue = false;
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        // Each option that takes a value has to appear both here and in the chain below. One
        // missing here is refused as unknown; one missing there would have its value consumed and
        // silently ignored.
        constexpr std::string_view kKnown[] = {
            "--bind",
            "--port",
            "--db",
            "--web",
            "--packs",
            "--report-rate",
            "--trusted-proxy",
            "--threads",
            "--read-timeout",
            "--write-timeout",
            "--idle-timeout",
            "--max-connections",
            "--sync",
            "--drain-seconds",
            "--max-connections-per-address",
            "--sync-rate",
            "--sync-max-bytes",
            "--ops-token-file",
            "--commit-spacing",
        };
        // Tested before a value is fetched, so a mistyped last option is reported as unknown and
        // not as lacking a value.
        if (std::find(std::begin(kKnown), std::end(kKnown), name) == std::end(kKnown)) {
            error = "unknown option " + std::string(arg) + " (try --help)";
            return std::nullopt;
        }
        if (!haveValue) {
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return std::nullopt;
            }
            // The next argument is taken whatever it looks like, even if it starts with dashes,
            // and advancing i keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        // Sets `error` and returns nullopt, so a branch can refuse its value with a single return
        // statement.
        const auto bad = [&](std::string_view what) {
            error = "bad value for " + std::string(name) + ": " + std::string(what);
            return std::nullopt;
        };
        if (name == "--bind") {
            if (value.empty()) return bad("empty address");
            options.bind = value;
        } else if (name == "--port") {
            if (!ParseInt(value, 0, 65535, options.port)) return bad("expected a port number 0..65535");
        } else if (name == "--db") {
            if (value.empty()) return bad("empty path");
            options.db = value;
        } else if (name == "--web") {
            if (value.empty()) return bad("empty folder");
            options.web = value;
        } else if (name == "--packs") {
            if (value.empty()) return bad("empty path");
            options.packs = value;
        } else if (name == "--ops-token-file") {
            if (value.empty()) return bad("empty path");
            options.opsTokenFile = value;
        } else if (name == "--report-rate") {
            if (!ParseInt(value, 0, 1000000, options.reportRate)) return bad("expected 0..1000000");
        } else if (name == "--sync-rate") {
            if (!ParseInt(value, 0, 1000000, options.syncRate)) return bad("expected 0..1000000");
        } else if (name == "--sync-max-bytes") {
            // The bound is 268435456, nine digits long, so it still passes ParseInt's length
            // check.
            if (!ParseInt(value, 1, 256 * 1024 * 1024, options.syncMaxBytes))
                return bad("expected 1..268435456");
        } else if (name == "--trusted-proxy") {
            // An empty value is not an address and fails here; having no proxy is expressed by
            // leaving the option out.
            if (!NormaliseAddress(value, options.trustedProxy)) return bad("expected a numeric address");
        } else if (name == "--threads") {
            // The field's default of 0 stands for one thread per CPU and cannot be typed, because
            // the range starts at 1.
            if (!ParseInt(value, 1, 64, options.threads)) return bad("expected 1..64");
        } else if (name == "--read-timeout") {
            if (!ParseInt(value, 1, 3600, options.readTimeoutSeconds)) return bad("expected seconds 1..3600");
        } else if (name == "--write-timeout") {
            if (!ParseInt(value, 1, 3600, options.writeTimeoutSeconds))
                return bad("expected seconds 1..3600");
        } else if (name == "--max-connections") {
            if (!ParseInt(value, 1, 1000000, options.maxConnections)) return bad("expected 1..1000000");
        } else if (name == "--sync") {
            // Checked first, so that a misspelt mode is refused instead of being taken as "normal"
            // by the comparison below.
            if (value != "full" && value != "normal") return bad("expected full or normal");
            options.fsyncEachCommit = value == "full";
        } else if (name == "--max-connections-per-address") {
            if (!ParseInt(value, 0, 1000000, options.maxConnectionsPerAddress))
                return bad("expected 0..1000000");
        } else if (name == "--commit-spacing") {
            // The upper bound is ten seconds, in microseconds.
            if (!ParseInt(value, 0, 10000000, options.commitSpacingMicros))
                return bad("expected microseconds 0..10000000");
        } else if (name == "--drain-seconds") {
            // Zero is valid here and means no drain, whereas the three timeouts need at least one
            // second.
            if (!ParseInt(value, 0, 3600, options.drainSeconds)) return bad("expected seconds 0..3600");
        } else if (name == "--idle-timeout") {
            if (!ParseInt(value, 1, 86400, options.idleTimeoutSeconds))
                return bad("expected seconds 1..86400");
        }
    }
    // Options not given keep the struct's defaults, so an empty command line succeeds. No option
    // is checked against another.
    return options;
}

} // namespace sw
