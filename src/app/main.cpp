// scratchword: the game. With --headless --script it is driven line by line (see the README).
#include "app/ContentCheck.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "platform/headless/HeadlessBackend.h"
#ifdef SW_HAVE_SDL
#include "platform/sdl/SdlOffscreen.h"
#endif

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
#ifdef SW_HAVE_SDL
    // Screenshots in headless runs come from the same renderer the window uses, drawn offscreen.
    auto offscreen = std::make_shared<sw::SdlOffscreen>(options->assetsDir + "/fonts");
    backend->SetScreenshotRenderer([offscreen](sw::Engine& e, const std::string& path, std::string& err) {
        return offscreen->RenderToPng(e, path, err);
    });
#endif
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
