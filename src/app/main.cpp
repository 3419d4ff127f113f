// scratchword: the game. With --headless --script it is driven line by line (see the README).
#include "app/ContentCheck.h"
#include "app/Game.h"
#include "app/GameScene.h"
#include "app/KeyboardPlay.h"
#include "app/Options.h"
#include "app/ScriptRunner.h"
#include "level/SceneStyle.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#ifdef SW_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlOffscreen.h"
#include <SDL.h>
#endif

#include <chrono>
#include <fstream>
#include <iostream>

namespace {

#ifdef SW_HAVE_SDL
// The layout op measures texts with the renderers' own text layout.
void MeasureTextsWith(sw::Game& game, const std::string& fontDir) {
    // Both callbacks below hold a copy of this pointer, so one text renderer serves them both and
    // lives on after this function returns, until the last callback is dropped.
    auto text = std::make_shared<sw::SdlText>(nullptr, fontDir);
    game.SetTextFit([text](const sw::TextRequest& r) -> std::optional<sw::TextFit> {
        // With no font loaded the answer is empty, which tells the caller that nothing was
        // measured; a zero size would pass for a real result.
        if (!text->HasFont()) return std::nullopt;
        return sw::TextFit{text->FitsAtSmallest(r), text->Layout(r, text->FittedSize(r))};
    });
    // The share card's texts, drawn by the same text renderer.
    game.GetEngine().GetBackend().textImage = [text](const sw::TextRequest& r) { return text->Pixels(r); };
}
#endif

// The result becomes the process's exit status: the runner's own, or 2 when the script file cannot
// be opened.
int RunScript(sw::Game& game, const std::string& script) {
    sw::ScriptRunner runner(game);
    if (script == "-") return runner.Run(std::cin, std::cout);
    std::ifstream in(script);
    if (!in) {
        std::cerr << "scratchword: cannot read the script " << script << '\n';
        return 2;
    }
    return runner.Run(in, std::cout);
}

#ifdef SW_HAVE_SDL
// The window's loop: events, one frame of the real elapsed time, present (vsync paces it).
int RunWindow(sw::Game& game, sw::SdlBackend& window) {
    // The key handler refers to this local, so window events may be pumped only while this
    // function is running.
    sw::KeyboardPlay keys(game.Scene());
    window.onKey = [&keys](const sw::KeyInput& key) { keys.OnKey(key); };
    SDL_StartTextInput();
    // Taken right before the loop, so the first frame's time leaves out the start-up work.
    auto last = std::chrono::steady_clock::now();
    // Events come first: a quit they ask for is seen by the second test and ends the loop before
    // another frame runs.
    while (window.PumpEvents(game.GetEngine()) && !game.GetEngine().QuitAsked()) {
        auto now = std::chrono::steady_clock::now();
        // Measured from one frame's start to the next, so time spent drawing and waiting counts
        // too; the steady clock never jumps back when the system time is changed.
        const float dt = sw::WallFrameSeconds(std::chrono::duration<double>(now - last).count());
        last = now;
        game.Frame(dt);
    }
    return game.Quit() ? 0 : 1;
}
#endif

} // namespace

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
    // Must come before the content check and both backends, which all build on this folder.
    if (options->assetsDir.empty()) options->assetsDir = sw::Assets::DefaultDir(argv[0]);

    // Runs before any backend is made, so it needs no window. The exit status is 0 only when no
    // fault is listed.
    if (options->checkContent) {
        sw::Assets assets;
        if (!assets.Open(options->assetsDir, error)) {
            std::cout << error << '\n';
            return 1;
        }
        auto faults = sw::CheckContent(assets);
        for (const auto& f : faults)
            std::cout << f << '\n';
        if (faults.empty()) std::cout << "content is clean: " << assets.Packs().size() << " packs\n";
        return faults.empty() ? 0 : 1;
    }

#ifdef SW_HAVE_SDL
    if (!options->headless) {
        auto window = sw::SdlBackend::Create(options->screen, options->windowScale,
                                             options->assetsDir + "/fonts", error);
        if (!window) {
            std::cerr << "scratchword: " << error << " (use --headless to run without a window)\n";
            return 1;
        }
        // Create takes over ownership below and leaves the unique pointer null, so the loop needs
        // this plain pointer, which is good only while the game keeps its backend.
        sw::SdlBackend* raw = window.get();
        raw->SetTitle(sw::style::kProductName);
        // Starts as a failure, so a Create that fails without setting it still exits nonzero.
        int status = 1;
        auto game = sw::Game::Create(*options, std::move(window), error, &status);
        if (!game) {
            std::cerr << "scratchword: " << error << '\n';
            return status;
        }
        MeasureTextsWith(*game, options->assetsDir + "/fonts");
        if (!options->script.empty()) return RunScript(*game, options->script);
        return RunWindow(*game, *raw);
    }
#endif

    // Reached with --headless, and in a build without SDL whatever the options say.
    auto backend = std::make_unique<sw::HeadlessBackend>();
    // A headless run is a test or a tool: its share cards stay in its data folder, never in the
    // user's pictures.
    backend->SetShareFolder(options->dataDir + "/cards");
#ifdef SW_HAVE_SDL
    // Screenshots in headless runs come from the same renderer the window uses, drawn offscreen.
    auto offscreen = std::make_shared<sw::SdlOffscreen>(options->assetsDir + "/fonts");
    // The captured copy keeps the offscreen renderer alive for as long as the backend holds this
    // callback. It has to be set before the backend is moved into the game.
    backend->SetScreenshotRenderer([offscreen](sw::Engine& e, const std::string& path, std::string& err) {
        return offscreen->RenderToPng(e, path, err);
    });
#endif
    int status = 1;
    auto game = sw::Game::Create(*options, std::move(backend), error, &status);
    if (!game) {
        std::cerr << "scratchword: " << error << '\n';
        return status;
    }
#ifdef SW_HAVE_SDL
    MeasureTextsWith(*game, options->assetsDir + "/fonts");
#endif
    // Nothing else drives a headless game, so a missing script ends with 2, like a bad command
    // line.
    if (!options->script.empty()) return RunScript(*game, options->script);
    std::cerr << "scratchword: a headless run needs --script FILE or --script -\n";
    return 2;
}
