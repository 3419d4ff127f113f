#include "ServerOptions.h"

#include <cstring>
#include <string_view>

namespace {

bool ParseInt(std::string_view text, int min, int max, int& value) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    value = v;
    return true;
}

} // namespace

const char* ServerOptions::Usage() {
    return "usage: scratchword-stats [--bind ADDR] [--port N] [--db PATH|postgresql://URI] [--web DIR]"
           " [--threads N] [--read-timeout S] [--idle-timeout S] [--sync full|normal]";
}

std::optional<ServerOptions> ServerOptions::Parse(int argc, char** argv, std::string& error) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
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
        const bool known = name == "--bind" || name == "--port" || name == "--db" || name == "--web" ||
                           name == "--threads" || name == "--read-timeout" || name == "--idle-timeout" ||
                           name == "--sync";
        if (!known) {
            error = "unknown option " + std::string(arg) + " (try --help)";
            return std::nullopt;
        }
        if (!haveValue) {
            if (i + 1 >= argc) {
                error = "option " + std::string(name) + " needs a value";
                return std::nullopt;
            }
            value = argv[++i];
        }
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
        } else if (name == "--threads") {
            if (!ParseInt(value, 1, 64, options.threads)) return bad("expected 1..64");
        } else if (name == "--read-timeout") {
            if (!ParseInt(value, 1, 3600, options.readTimeoutSeconds)) return bad("expected seconds 1..3600");
        } else if (name == "--sync") {
            if (value != "full" && value != "normal") return bad("expected full or normal");
            options.fsyncEachCommit = value == "full";
        } else if (name == "--idle-timeout") {
            if (!ParseInt(value, 1, 86400, options.idleTimeoutSeconds))
                return bad("expected seconds 1..86400");
        }
    }
    return options;
}
