// scratchword in the browser: the same game as the desktop's, driven by requestAnimationFrame.
//
// The page (web/index.html) loads the module; pre.js has mounted the data folder on IndexedDB and
// loaded it before main() runs. Level pictures are not in the preloaded package: when a level is
// about to show a picture that is not here yet, its whole pack is fetched and the game waits (frames
// are held, the last one stays on screen) until the pictures have arrived or failed.
//
// The page calls the functions marked EMSCRIPTEN_KEEPALIVE below: the mark exports them, so they are
// listed nowhere else. For browser tests the page exposes window.scratchword.state() (the automation
// snapshot) and window.scratchword.rect(name) (an element's rectangle in CSS pixels), through
// sw_state / sw_rect.
#include "app/AccessLayer.h"
#include "app/Album.h"
#include "app/Assets.h"
#include "app/Game.h"
#include "app/GameScene.h"
#include "app/KeyboardPlay.h"
#include "app/Options.h"
#include "app/SyncPanel.h"
#include "level/LevelScript.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Store.h"
#include "platform/web/WebAudio.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebStorage.h"
#include "platform/web/WebText.h"
#include "state/PrefKeys.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>

namespace {

constexpr const char* kAssets = "/assets";

// The options from the page's address (?lang=de): the language for anyone; the test options (the
// daily bonus's date, the seed, the ads, a pack to open) only when the page was started for a test
// (Module.swTestMode), so that a player cannot grant themselves a bonus by editing the address.
// clang-format off
EM_JS(char*, sw_query_args, (), {
    const allowed = Module.swTestMode ? ["lang", "date", "seed", "ads", "pack"] : ["lang"];
    const params = new URLSearchParams(window.location.search);
    const out = [];
    for (const name of allowed) if (params.has(name)) out.push("--" + name, params.get(name));
    const text = out.join(String.fromCharCode(10));
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

// clang-format off
EM_JS(char*, sw_origin, (), {
    const text = window.location.origin + "/";
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

// The code of a sync link ("#sync=K7QM-..."), taken off the address so it stays in no history entry
// or bookmark; "" without one. The fragment never goes to a server.
// clang-format off
EM_JS(char*, sw_take_sync_code, (), {
    const m = /^#sync=([A-Za-z0-9-]{1,40})$/.exec(window.location.hash);
    if (m) history.replaceState(history.state, "", window.location.pathname + window.location.search);
    const text = m ? m[1] : "";
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// clang-format on

// Fetches pictures (paths relative to the asset folder, one per line) into the file system, through
// the page's picture cache (Module.swFetchPictures). A picture that cannot be had is remembered as
// failed until the page retries (its button, the browser coming back online).
// clang-format off
EM_JS(void, sw_fetch_pictures, (const char* list), {
    Module.swFetchPictures(UTF8ToString(list).split(String.fromCharCode(10)).filter((p) => p));
});
// clang-format on
// clang-format off
EM_JS(int, sw_picture_failed, (const char* path), {
    return Module.swPictures.failed.has(UTF8ToString(path)) ? 1 : 0;
});
// clang-format on
// The level waits for a picture that failed: the page says so and offers to retry (idempotent).
// clang-format off
EM_JS(void, sw_pictures_missing, (), { if (Module.swPicturesFailed) Module.swPicturesFailed(); });
// clang-format on
// clang-format off
EM_JS(int, sw_pictures_failing, (), { return Module.swPictures.failed.size > 0 ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(int, sw_reduced_motion, (), { return Module.swReducedMotion ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(int, sw_debug, (), { return Module.swDebug ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(void, sw_language, (int index), { if (Module.swLanguage) Module.swLanguage(index); });
// clang-format on

// clang-format off
EM_JS(void, sw_show_message, (const char* text), {
    if (Module.swShowMessage) Module.swShowMessage(UTF8ToString(text));
});
// clang-format on
// clang-format off
EM_JS(void, sw_ready, (), { if (Module.swReady) Module.swReady(); });
// clang-format on

// A level was solved: the page asks for durable storage then.
// clang-format off
EM_JS(void, sw_solved, (), { if (Module.swSolved) Module.swSolved(); });
// clang-format on

// A short vibration where the device has one (a phone; desktop browsers have none).
// clang-format off
EM_JS(void, sw_vibrate, (int pattern), {
    if (navigator.vibrate) navigator.vibrate(pattern === 1 ? [40, 60, 40] : 80);
});
// clang-format on

std::string TakeString(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

struct WebApp {
    std::unique_ptr<sw::Game> game;
    sw::WebBackend* backend = nullptr;
    std::unique_ptr<sw::KeyboardPlay> keys;
    sw::Assets catalogue;            // the pack list, for fetching a pack's pictures together
    std::set<std::string> requested; // packs' picture folders already asked for
    sw::Element* picture = nullptr;  // the level screen's picture
    double last = 0;
    int language = -1;    // the language index the page was last told
    bool leaving = false; // leaving a level whose pictures failed: frames run without them
    bool stopped = false; // the game moved to another tab: no frames, no writes
    bool paused = false;
    bool shown = false;
    std::string state;            // the last snapshot handed to the page
    std::uint64_t heardFrame = 0; // the engine's sounds up to this frame were looked at for a vibration
};

WebApp* app = nullptr;

// True when the picture is here; otherwise starts fetching its pack (once, until a retry). A picture
// that failed keeps the level waiting: it must not open onto a blank picture and spend ink on it.
bool PictureReady(const sw::SpriteRef& sprite) {
    if (!sprite || sprite->texture || sprite->name.empty()) return true;
    const std::string& name = sprite->name;
    if (sw::FileExists(sw::JoinPath(kAssets, name))) return true;
    if (sw_picture_failed(name.c_str())) {
        sw_pictures_missing();
        return false;
    }
    for (const sw::PackInfo& pack : app->catalogue.Packs()) {
        if (std::find(pack.picturePaths.begin(), pack.picturePaths.end(), name) == pack.picturePaths.end())
            continue;
        if (!app->requested.insert(pack.wordsPath).second) return false;
        std::string list;
        for (const std::string& p : pack.picturePaths)
            list += p + "\n";
        sw_fetch_pictures(list.c_str());
        return false;
    }
    return true; // not a level picture: nothing to wait for
}

// The level about to show a picture (and the next one, which the game decodes with it) waits for them.
bool PicturesReady() {
    if (app->leaving) {
        if (!app->game->Scene().Elements().levelPanel->ActiveInHierarchy()) app->leaving = false;
        return true;
    }
    if (!app->picture || !app->picture->Image()) return true;
    const sw::SpriteRef& shown = app->picture->Image()->sprite;
    if (!shown) return true;
    bool ready = PictureReady(shown);
    if (sw::LevelScript* level = app->game->Scene().Level()) {
        const auto& images = level->images;
        auto it = std::find(images.begin(), images.end(), shown);
        if (it != images.end() && ++it != images.end()) ready = PictureReady(*it) && ready;
    }
    return ready;
}

// The hand feels what the ear hears: a wrong word (its error sound) and a solved level (its win sound)
// vibrate, unless the sound switch is off. A solved level also tells the page, muted or not.
void Vibrate() {
    sw::Engine& engine = app->game->GetEngine();
    const std::vector<sw::PlayedSound>& played = engine.Sound().Played();
    const bool soundOn = engine.Prefs().GetInt(sw::PrefKeys::kSounds) == 1;
    for (auto it = played.rbegin(); it != played.rend() && it->frame > app->heardFrame; ++it) {
        if (it->clip == "win") sw_solved();
        if (!soundOn) continue;
        if (it->clip == sw::clips::kError) sw_vibrate(1);
        if (it->clip == sw::clips::kWin) sw_vibrate(2);
    }
    app->heardFrame = engine.GetClock().frame;
}

void Tick(void*) {
    const double now = emscripten_get_now();
    const float dt = sw::WallFrameSeconds((now - app->last) / 1000.0);
    app->last = now;
    if (app->stopped || app->paused || !PicturesReady()) return;
    app->game->Frame(dt);
    Vibrate();
    const int language = app->game->GetEngine().Prefs().GetInt(sw::PrefKeys::kLanguage);
    if (language != app->language) {
        app->language = language;
        sw_language(language);
    }
    if (!app->shown) {
        app->shown = true;
        sw_ready();
        sw::WebAudio::MenuShown(); // the sounds come after the menu, which needs none
    }
}

void SetPaused(bool paused) {
    if (!app || app->stopped || app->paused == paused) return;
    app->paused = paused;
    app->game->GetEngine().Pause(paused);
    // Whatever the pause flushed is copied to storage now: the page may not come back.
    sw::WebStorage::RequestSync();
    app->last = emscripten_get_now();
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    SetPaused(e->hidden != 0);
    return EM_FALSE;
}

} // namespace

// The automation snapshot as JSON text (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_state() {
    if (!app) return "null";
    app->state = app->game->Snapshot().dump();
    return app->state.c_str();
}

// {"x","y","width","height"} of the named element in CSS pixels from the canvas's top-left, and
// whether it is shown; null when no element has that name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_rect(const char* name) {
    if (!app || !name) return "null";
    sw::Engine& engine = app->game->GetEngine();
    sw::Element* e = engine.Find(name);
    if (!e) return "null";
    const sw::Rect r = engine.ScreenRect(*e);
    const float css = app->backend->CssPerPixel();
    const float top = static_cast<float>(engine.Screen().height) - r.YMax();
    std::ostringstream out;
    out << "{\"x\":" << r.x * css << ",\"y\":" << top * css << ",\"width\":" << r.width * css
        << ",\"height\":" << r.height * css << ",\"active\":" << (e->ActiveInHierarchy() ? "true" : "false")
        << "}";
    app->state = out.str();
    return app->state.c_str();
}

// The controls on screen for the page's accessibility layer (AccessibleControls), with rectangles
// in CSS pixels from the canvas's top-left (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_controls() {
    if (!app || app->stopped) return "[]";
    sw::Engine& engine = app->game->GetEngine();
    nlohmann::json controls = sw::AccessibleControls(engine);
    const float css = app->backend->CssPerPixel();
    const float height = static_cast<float>(engine.Screen().height);
    for (nlohmann::json& c : controls) {
        auto& r = c["rect"];
        const float x = r[0], y = r[1], w = r[2], h = r[3];
        r = {x * css, (height - y - h) * css, w * css, h * css};
    }
    app->state = controls.dump();
    return app->state.c_str();
}

// A tap at a point in CSS pixels from the canvas's top-left (the accessibility layer's buttons).
extern "C" EMSCRIPTEN_KEEPALIVE void sw_tap(float x, float y) {
    if (!app || app->stopped) return;
    sw::Engine& engine = app->game->GetEngine();
    const float css = app->backend->CssPerPixel();
    const sw::Vec2 at{x / css, static_cast<float>(engine.Screen().height) - y / css};
    engine.QueuePointer({sw::PointerPhase::Down, at});
    engine.QueuePointer({sw::PointerPhase::Up, at});
}

// The page changed the canvas's size or the pixel ratio it wants (Module.swPixelRatio): the screen is
// measured again and the layouts follow in the next frame. 1 when something changed.
extern "C" EMSCRIPTEN_KEEPALIVE int sw_resized() {
    if (!app || app->stopped) return 0;
    return app->backend->FollowScreen() ? 1 : 0;
}

// Frames rendered so far, and those of them actually drawn (the rest showed nothing new): the page's
// pixel-ratio step-down watches the drawn ones' pace, tests count idle draws.
extern "C" EMSCRIPTEN_KEEPALIVE int sw_frames(int drawn) {
    if (!app) return 0;
    return static_cast<int>(drawn ? app->backend->FramesDrawn() : app->backend->Frames());
}

// 1 when the game keeps decorative motion small (the player's prefers-reduced-motion), for tests.
extern "C" EMSCRIPTEN_KEEPALIVE int sw_reduced_motion_on() {
    return app && app->game->GetEngine().ReducedMotion() ? 1 : 0;
}

// The page going away or coming back (pagehide, tests): the same as the tab being hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_pause(int paused) {
    SetPaused(paused != 0);
}

// The back button: closes the top panel, else leaves the level; 0 when there was nothing to close
// (the menu), where the page asks before it is left.
extern "C" EMSCRIPTEN_KEEPALIVE int sw_back() {
    if (!app || app->stopped) return 0;
    sw::GameScene& scene = app->game->Scene();
    if (scene.CloseTopPanel(true)) return 1;
    if (!scene.Elements().levelPanel->ActiveInHierarchy()) return 0;
    // A level held for its pictures leaves without them.
    app->leaving = sw_pictures_failing() != 0;
    scene.Tap("menuButton");
    return 1;
}

// Another tab takes the game over: everything in memory is stored, then nothing runs or writes here.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_stop() {
    if (!app || app->stopped) return;
    SetPaused(true);
    app->stopped = true;
    emscripten_cancel_main_loop();
}

// The page's retry (a button, the browser coming back online): failed pictures are fetched again.
extern "C" EMSCRIPTEN_KEEPALIVE void sw_retry_pictures() {
    if (app) app->requested.clear();
}

namespace {

// The options from the page's address, as the desktop reads its command line.
std::optional<sw::Options> AddressOptions(std::string& error) {
    std::vector<std::string> args{"scratchword"};
    std::istringstream query(TakeString(sw_query_args()));
    for (std::string line; std::getline(query, line);)
        args.push_back(line);
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return sw::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

// What the page and the browser settle, whatever the address says.
void SetPageOptions(sw::Options& options, const sw::WebBackend& backend) {
    options.assetsDir = kAssets;
    options.dataDir = sw::WebStorage::kDataDir;
    options.settingsFile = "/config/settings.json";
    // The page and the statistics come from one server.
    options.statsUrl = TakeString(sw_origin());
    options.screen = backend.Screen();
    options.safeAreaGiven = true;
    // The player's prefers-reduced-motion, as the page read it.
    options.reducedMotion = sw_reduced_motion() != 0;
    // The diagnostic log goes to the browser console only when asked for (Module.swDebug): it names
    // the words typed, and a player's console is no place for the answer.
    options.verbose = sw_debug() != 0;
}

// The running game's ties to the page: text, storage, keys, the album's pictures, a sync link,
// visibility.
void HookGame(sw::WebBackend& backend) {
    backend.Attach(app->game->GetEngine());
    // The share card's texts, drawn by the page's text path, as the game's own text is.
    app->game->GetEngine().GetBackend().textImage = [](const sw::TextRequest& r) {
        return sw::WebText::Pixels(r);
    };
    // Every commit of the data folder is mirrored at once and copied to the browser's storage soon after.
    if (sw::Store* store = app->game->GetEngine().GetStore())
        store->OnCommitted([](const std::vector<std::string>& paths) {
            sw::WebStorage::Mirror(paths);
            sw::WebStorage::RequestSync();
        });
    // A page cannot close its tab: Escape on the menu asks nothing.
    app->keys = std::make_unique<sw::KeyboardPlay>(app->game->Scene(), /*canQuit=*/false);
    // The album decodes a picture only once its pack's pictures are here; asking fetches them.
    app->game->Scene().GetAlbum().SetPictureGate(
        [](const sw::SpriteRef& sprite) { return PictureReady(sprite); });
    backend.onKey = [](const sw::KeyInput& key) { app->keys->OnKey(key); };
    app->picture = app->game->GetEngine().Find("picture");
    // Opened by another device's sync link: offer to link with its code.
    if (const std::string code = TakeString(sw_take_sync_code()); !code.empty())
        app->game->Scene().GetSyncPanel().Offer(code);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

} // namespace

int main() {
    std::string error;
    auto options = AddressOptions(error);
    if (!options) {
        sw_show_message(("The address has a bad option: " + error).c_str());
        return 1;
    }
    auto backend = sw::WebBackend::Create(error);
    if (!backend) {
        sw_show_message(("This browser cannot show the game: " + error).c_str());
        return 1;
    }
    SetPageOptions(*options, *backend);

    app = new WebApp();
    app->backend = backend.get();
    if (!app->catalogue.Open(kAssets, error)) {
        sw_show_message(("The game's files are damaged: " + error).c_str());
        return 1;
    }
    sw::WebBackend* raw = backend.get();
    app->game = sw::Game::Create(*options, std::move(backend), error);
    if (!app->game) {
        sw_show_message(("The game could not start: " + error).c_str());
        return 1;
    }
    HookGame(*raw);
    app->last = emscripten_get_now();
    emscripten_set_main_loop_arg(Tick, nullptr, 0, 0);
    return 0;
}
