// scratchword-stats: the crowd statistics server of Scratchword.
#include "ServerApp.h"
#include "ServerOptions.h"

#include <cstdio>

// Exit status 2 means the options could not be parsed and 0 that help was printed; otherwise the
// status is what the server run returns.
int main(int argc, char** argv) {
    std::string error;
    const auto options = sw::ServerOptions::Parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "scratchword-stats: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s\n", sw::ServerOptions::Usage());
        return 0;
    }
    return sw::ServerApp::Run(*options);
}
