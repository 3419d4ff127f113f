/*
 * Drives the game from a text stream: one JSON command per line in, one JSON reply per line out,
 * flushed before the next line is read. Handle passes a line to Reply, which parses it, finds its
 * "op" in kCommands and calls that handler with a Command of references to the game and the parsed
 * object. Handlers check their arguments before they queue input or run frames, so a refused
 * command leaves the game where it was. Run itself advances no frame between commands. It stops on
 * the quit flag, the game's own quit request or the end of input.
 */
#include "app/ScriptRunner.h"

#include "app/Game.h"
#include "app/GameScene.h"
#include "app/KeyboardPlay.h"
#include "app/Options.h"
#include "app/SyncService.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

using nlohmann::json;

namespace {

// The reply of a refused command. Successful handlers set "ok" to true, so a driver can test that
// one field.
json Error(const std::string& what) {
    return {{"ok", false}, {"error", what}};
}

// Reads [x, y] and refuses other shapes. The finite check catches a number such as 1e300, valid in
// JSON but too large for a float. out may already be overwritten when this returns false.
bool ReadPoint(const json& p, Vec2& out) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
    out = {p[0].get<float>(), p[1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

} // namespace

int ScriptRunner::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool quit = false;
    // quit is tested before getline, so lines after a quit command stay unread.
    while (!quit && std::getline(in, line)) {
        // Every line gets exactly one reply, a blank one too: a driver waiting for it never hangs.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            out << Error("blank line: one JSON object per line").dump() << '\n';
        else
            out << Handle(line, quit) << '\n';
        // A driver on a pipe waits for this reply before it sends more, so it must not sit in a
        // buffer.
        out.flush();
        // The game's own quit button ends the run as a closed app would.
        if (game_.GetEngine().QuitAsked()) quit = true;
    }
    // The end of input ends the run like "quit"; a data folder that refused the last writes fails it.
    return game_.Quit() ? 0 : 1;
}

namespace {

// What a command handler sees: the game, the parsed command and its "op".
struct Command {
    // References only, valid for a single handler call, because cmd and op are locals of Reply.
    Game& game;
    Engine& engine;
    const json& cmd;
    const std::string& op;
    bool& quit;
};

json Step(Command& c) {
    float dt = c.game.FrameTime();
    if (auto it = c.cmd.find("dt"); it != c.cmd.end()) {
        const double v = it->is_number() ? it->get<double>() : 0;
        // Written as a negated range so that NaN would fail too. A "dt" that is no number was
        // turned into 0 above and fails the same test.
        if (!(v >= kMinFrameTime && v <= kMaxFrameTime))
            return Error("\"dt\" must be seconds from 0.0001 to 10");
        dt = static_cast<float>(v);
    }
    if (auto f = c.cmd.find("frames"); f != c.cmd.end()) {
        // The type is checked first because get throws on a text. 0 is allowed and just reports
        // the clock. When both are given, "frames" wins over "seconds".
        if (!f->is_number_integer() || f->get<long long>() < 0 || f->get<long long>() > kMaxStepFrames)
            return Error("\"frames\" must be a whole number from 0");
        for (long long i = 0; i < f->get<long long>(); ++i)
            c.game.Frame(dt);
    } else if (auto s = c.cmd.find("seconds"); s != c.cmd.end()) {
        if (!s->is_number() || s->get<double>() < 0 || s->get<double>() > 1e6)
            return Error("\"seconds\" must be a number from 0");
        // Refuses runs that would hardly end: 1000000 seconds at a dt of 0.0001 would be
        // 10000000000 frames.
        if (s->get<double>() / dt > static_cast<double>(kMaxStepFrames))
            return Error("\"seconds\" over \"dt\" would run more than 10000000 frames");
        // Frames of dt until the simulated, unscaled time has covered the span.
        double target = c.engine.GetClock().unscaledTime + s->get<double>();
        // Whole frames only, so the span is rounded up: 0.6 seconds at a dt of 0.25 takes three
        // frames and ends at 0.75. The small tolerance saves an extra frame when rounding leaves
        // the sum a hair under the target.
        while (c.engine.GetClock().unscaledTime + 1e-9 < target)
            c.game.Frame(dt);
    } else {
        return Error("step needs \"frames\" or \"seconds\"");
    }
    return {{"ok", true}, {"time", c.engine.GetClock().unscaledTime}, {"frame", c.engine.GetClock().frame}};
}

json Tap(Command& c) {
    Vec2 at;
    if (auto n = c.cmd.find("name"); n != c.cmd.end()) {
        if (!n->is_string()) return Error("\"name\" must be a text");
        Element* e = c.engine.Find(*n);
        if (!e) return Error("no element named " + n->get<std::string>());
        Rect r = c.engine.ScreenRect(*e);
        // The tap goes to the element's centre as a screen point: left edge 100 and width 80 give
        // x = 140. It is still a tap by position, so "hit" tells what took it.
        at = {r.x + r.width / 2, r.y + r.height / 2};
    } else if (c.cmd.contains("x") && c.cmd.contains("y") && c.cmd["x"].is_number() &&
               c.cmd["y"].is_number()) {
        at = {c.cmd["x"].get<float>(), c.cmd["y"].get<float>()};
    } else {
        return Error("tap needs \"name\" or \"x\" and \"y\"");
    }
    // Without this, a tap that hits nothing would report the previous click instead of null.
    c.engine.ClearLastClick();
    c.engine.QueuePointer({PointerPhase::Down, at});
    c.engine.QueuePointer({PointerPhase::Up, at});
    c.game.Frame(c.game.FrameTime());
    json reply{{"ok", true}};
    reply["hit"] = c.engine.LastClick().empty() ? json(nullptr) : json(c.engine.LastClick());
    return reply;
}

// A desktop key through the shells' key map: {"key":"escape"|"backspace"} or {"text":"é"}; one frame.
json Key(Command& c) {
    KeyInput key;
    // A non-empty "text" wins over "key"; an empty one falls through to it.
    if (auto t = c.cmd.find("text"); t != c.cmd.end() && t->is_string() && !t->get<std::string>().empty()) {
        key.text = *t;
    } else if (auto k = c.cmd.find("key"); k != c.cmd.end() && k->is_string() && *k == "escape") {
        key.key = Key::Escape;
    } else if (k != c.cmd.end() && k->is_string() && *k == "backspace") {
        key.key = Key::Backspace;
    } else {
        return Error("key needs \"text\" or \"key\": \"escape\" or \"backspace\"");
    }
    // The KeyboardPlay lives for this key alone, so nothing it holds itself carries over to the
    // next command.
    KeyboardPlay(c.game.Scene()).OnKey(key);
    c.game.Frame(c.game.FrameTime());
    return {{"ok", true}};
}

json Drag(Command& c) {
    auto pts = c.cmd.find("points");
    if (pts == c.cmd.end() || !pts->is_array() || pts->empty() || pts->size() > 100000)
        return Error("drag needs a non-empty \"points\" array");
    bool onCover = false;
    if (auto on = c.cmd.find("on"); on != c.cmd.end()) {
        if (*on != "cover") return Error("drag \"on\" knows only \"cover\"");
        onCover = true;
    }
    // Points are converted before the press is queued, so a bad one cannot leave a drag half done.
    // Cover points use the cover's place at this moment; movement during the drag is not followed.
    std::vector<Vec2> screen;
    for (const auto& p : *pts) {
        Vec2 v;
        if (!ReadPoint(p, v)) return Error("each point must be [x, y]");
        screen.push_back(onCover ? c.game.CoverToScreen(v) : v);
    }
    Engine& engine = c.engine;
    engine.QueuePointer({PointerPhase::Down, screen[0]});
    c.game.Frame(c.game.FrameTime());
    // One frame per point, with the release in the last point's frame: three points take three
    // frames. A single point never enters this loop and gets its release in a second frame below.
    for (size_t i = 1; i < screen.size(); ++i) {
        engine.QueuePointer({PointerPhase::Move, screen[i]});
        if (i + 1 == screen.size()) engine.QueuePointer({PointerPhase::Up, screen[i]});
        c.game.Frame(c.game.FrameTime());
    }
    if (screen.size() == 1) {
        engine.QueuePointer({PointerPhase::Up, screen[0]});
        c.game.Frame(c.game.FrameTime());
    }
    return {{"ok", true}};
}

json Settle(Command& c) {
    double timeout = 5;
    if (auto t = c.cmd.find("timeout"); t != c.cmd.end()) {
        if (!t->is_number() || t->get<double>() < 0 || t->get<double>() > 600)
            return Error("\"timeout\" must be seconds from 0 to 600");
        timeout = t->get<double>();
    }
    // "ok" says only that the wait ran; its outcome is in "pending".
    return {{"ok", true}, {"pending", c.game.Settle(timeout)}};
}

json State(Command& c) {
    json s = c.game.Snapshot();
    s["ok"] = true;
    return s;
}

json PauseOrResume(Command& c) {
    // Anything but "pause" resumes, so another op pointed at this handler would resume too.
    c.engine.Pause(c.op == "pause");
    return {{"ok", true}};
}

json Screenshot(Command& c) {
    auto p = c.cmd.find("path");
    if (p == c.cmd.end() || !p->is_string() || p->get<std::string>().empty())
        return Error("screenshot needs a \"path\"");
    std::string err;
    if (!c.engine.GetBackend().Screenshot(c.engine, *p, err)) return Error(err);
    return {{"ok", true}};
}

json Quit(Command& c) {
    // Only raises the flag. Run still writes and flushes this reply before its loop ends.
    c.quit = true;
    return {{"ok", true}};
}

json Layout(Command& c) {
    json l = c.game.Layout();
    l["ok"] = true;
    return l;
}

// A rotation or a resized window; the layouts follow in the next frame.
json Resize(Command& c) {
    auto w = c.cmd.find("w"), h = c.cmd.find("h");
    // A fraction is refused even when its value is whole: 1080 passes, 1080.0 does not.
    auto whole = [](const json& v) {
        return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= 16384;
    };
    if (w == c.cmd.end() || h == c.cmd.end() || !whole(*w) || !whole(*h))
        return Error("resize needs \"w\" and \"h\", whole pixels from 1 to 16384");
    const int width = w->get<int>(), height = h->get<int>();
    Rect safe{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (auto s = c.cmd.find("safe"); s != c.cmd.end()) {
        bool ok = s->is_array() && s->size() == 4;
        // ok is part of the loop condition, so a value that is no array of four is never indexed,
        // and the first bad entry ends the loop.
        for (size_t i = 0; ok && i < 4; ++i)
            ok = (*s)[i].is_number() && std::isfinite((*s)[i].get<double>()) && (*s)[i].get<double>() >= 0;
        if (ok)
            safe = {(*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>(), (*s)[3].get<float>()};
        // The area may touch the edges but not pass them: on a 1080 by 1920 screen [0, 100, 1080,
        // 1820] ends at 1920 and is accepted, while a height of 1821 is refused.
        if (!ok || !(safe.width > 0) || !(safe.height > 0) || safe.XMax() > width || safe.YMax() > height)
            return Error("\"safe\" must be [x, y, w, h] inside the screen");
    }
    c.game.Resize(width, height, safe);
    return {{"ok", true}};
}

// The sync's waits are on the wall clock, like settle's, for the server's replies.
constexpr double kSyncWaitSeconds = 30;

// As typing the code in the sync panel and confirming the link.
json SyncLink(Command& c) {
    auto code = c.cmd.find("code");
    if (code == c.cmd.end() || !code->is_string()) return Error("syncLink needs a \"code\" text");
    // As in syncNow, "ok" means the command ran. How the sync went is in "result".
    return {{"ok", true}, {"result", c.game.Scene().Sync().Link(*code, kSyncWaitSeconds)}};
}

json SyncNow(Command& c) {
    return {{"ok", true}, {"result", c.game.Scene().Sync().SyncNow(kSyncWaitSeconds)}};
}

// Every op the protocol knows, and its handler.
const std::pair<std::string_view, json (*)(Command&)> kCommands[] = {
    {"step", Step},
    {"tap", Tap},
    {"key", Key},
    {"drag", Drag},
    {"settle", Settle},
    {"state", State},
    {"pause", PauseOrResume},
    {"resume", PauseOrResume},
    {"screenshot", Screenshot},
    {"layout", Layout},
    {"resize", Resize},
    {"syncLink", SyncLink},
    {"syncNow", SyncNow},
    {"quit", Quit},
};

json Reply(const std::string& line, Game& game, bool& quit) {
    // Exceptions are switched off here, so broken JSON yields a discarded value, which fails the
    // object test just as a bare number or array does.
    json cmd = json::parse(line, nullptr, false);
    if (!cmd.is_object()) return Error("not a JSON object");
    auto opIt = cmd.find("op");
    if (opIt == cmd.end() || !opIt->is_string()) return Error("missing \"op\"");
    const std::string op = *opIt;
    for (const auto& [name, handler] : kCommands) {
        if (name != op) continue;
        Command c{game, game.GetEngine(), cmd, op, quit};
        // Frames run before an exception stay run; only the reply turns into an error.
        try {
            return handler(c);
        } catch (const std::exception& e) {
            // A malformed value that slipped past the checks: the run goes on.
            return Error(std::string("bad command: ") + e.what());
        }
    }
    return Error("unknown op \"" + op + "\"");
}

} // namespace

// The indent of -1 keeps the reply on one line, and line breaks inside texts are escaped, which
// the line-by-line protocol relies on.
std::string ScriptRunner::Handle(const std::string& line, bool& quit) {
    // Texts from the game (names, log lines) may hold invalid UTF-8: replaced, never thrown on.
    return Reply(line, game_, quit).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace sw
