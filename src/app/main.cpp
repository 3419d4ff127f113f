// scratchword: the game. With --headless --script it is driven line by line (see the README).
#include "app/ContentCheck.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "platform/headless/HeadlessBackend.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    std::string error;
    auto options = sw::ParseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "scratchword: " << error << '\n';
        return 2;
    }
    if (options->help) {
        std::cout << sw::UsageText();
        return 0;
    }
    if (options->assetsDir.empty()) options->assetsDir = sw::Assets::DefaultDir(argv[0]);

    if (options->checkContent) {
        sw::Assets assets;
        if (!assets.Open(options->assetsDir, error)) {
            std::cout << error << '\n';
            return 1;
        }
        auto faults = sw::CheckContent(assets);
        for (const auto& f : faults) std::cout << f << '\n';
        if (faults.empty()) std::cout << "content is clean: " << assets.Packs().size() << " packs\n";
        return faults.empty() ? 0 : 1;
    }

    auto backend = std::make_unique<sw::HeadlessBackend>();
    auto game = sw::Game::Create(*options, std::move(backend), error);
    if (!game) {
        std::cerr << "scratchword: " << error << '\n';
        return 1;
    }
    if (!options->script.empty()) {
        sw::ScriptRunner runner(*game);
        if (options->script == "-") return runner.Run(std::cin, std::cout);
        std::ifstream in(options->script);
        if (!in) {
            std::cerr << "scratchword: cannot read the script " << options->script << '\n';
            return 2;
        }
        return runner.Run(in, std::cout);
    }
    std::cerr << "scratchword: this build has no window yet; run it with --headless --script FILE|-\n";
    return 2;
}
