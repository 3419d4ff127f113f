#include "app/ScriptRunner.h"

#include "app/Game.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sw {

using nlohmann::json;

namespace {

json Error(const std::string& what) {
    return {{"ok", false}, {"error", what}};
}

bool ReadPoint(const json& p, Vec2& out) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
    out = {p[0].get<float>(), p[1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

} // namespace

int ScriptRunner::Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool quit = false;
    while (!quit && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << Handle(line, quit) << '\n';
        out.flush();
    }
    // The end of input ends the run like "quit".
    game_.Quit();
    return 0;
}

std::string ScriptRunner::Handle(const std::string& line, bool& quit) {
    json cmd = json::parse(line, nullptr, false);
    if (!cmd.is_object())
        return Error("not a JSON object").dump(-1, ' ', false, json::error_handler_t::replace);
    auto opIt = cmd.find("op");
    if (opIt == cmd.end() || !opIt->is_string())
        return Error("missing \"op\"").dump(-1, ' ', false, json::error_handler_t::replace);
    const std::string op = *opIt;
    Engine& engine = game_.GetEngine();
    try {
        if (op == "step") {
            float dt = game_.FrameTime();
            if (auto it = cmd.find("dt"); it != cmd.end()) {
                if (!it->is_number() || !(it->get<float>() > 0))
                    return Error("\"dt\" must be a number above 0")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                dt = it->get<float>();
            }
            if (auto f = cmd.find("frames"); f != cmd.end()) {
                if (!f->is_number_integer() || f->get<long long>() < 0 || f->get<long long>() > 10000000)
                    return Error("\"frames\" must be a whole number from 0")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                for (long long i = 0; i < f->get<long long>(); ++i)
                    game_.Frame(dt);
            } else if (auto s = cmd.find("seconds"); s != cmd.end()) {
                if (!s->is_number() || s->get<double>() < 0 || s->get<double>() > 1e6)
                    return Error("\"seconds\" must be a number from 0")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                // Frames of dt until the simulated, unscaled time has covered the span.
                double target = engine.GetClock().unscaledTime + s->get<double>();
                while (engine.GetClock().unscaledTime + 1e-9 < target)
                    game_.Frame(dt);
            } else {
                return Error("step needs \"frames\" or \"seconds\"")
                    .dump(-1, ' ', false, json::error_handler_t::replace);
            }
            return json{
                {"ok", true}, {"time", engine.GetClock().unscaledTime}, {"frame", engine.GetClock().frame}}
                .dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "tap") {
            Vec2 at;
            if (auto n = cmd.find("name"); n != cmd.end()) {
                if (!n->is_string())
                    return Error("\"name\" must be a text")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                Element* e = engine.Find(*n);
                if (!e)
                    return Error("no element named " + n->get<std::string>())
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                Rect r = engine.ScreenRect(*e);
                at = {r.x + r.width / 2, r.y + r.height / 2};
            } else if (cmd.contains("x") && cmd.contains("y") && cmd["x"].is_number() &&
                       cmd["y"].is_number()) {
                at = {cmd["x"].get<float>(), cmd["y"].get<float>()};
            } else {
                return Error("tap needs \"name\" or \"x\" and \"y\"")
                    .dump(-1, ' ', false, json::error_handler_t::replace);
            }
            engine.ClearLastClick();
            engine.QueuePointer({PointerPhase::Down, at});
            engine.QueuePointer({PointerPhase::Up, at});
            game_.Frame(game_.FrameTime());
            json reply{{"ok", true}};
            reply["hit"] = engine.LastClick().empty() ? json(nullptr) : json(engine.LastClick());
            return reply.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "drag") {
            auto pts = cmd.find("points");
            if (pts == cmd.end() || !pts->is_array() || pts->empty() || pts->size() > 100000)
                return Error("drag needs a non-empty \"points\" array")
                    .dump(-1, ' ', false, json::error_handler_t::replace);
            bool onCover = false;
            if (auto on = cmd.find("on"); on != cmd.end()) {
                if (*on != "cover")
                    return Error("drag \"on\" knows only \"cover\"")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                onCover = true;
            }
            std::vector<Vec2> screen;
            for (const auto& p : *pts) {
                Vec2 v;
                if (!ReadPoint(p, v))
                    return Error("each point must be [x, y]")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                screen.push_back(onCover ? game_.CoverToScreen(v) : v);
            }
            engine.QueuePointer({PointerPhase::Down, screen[0]});
            game_.Frame(game_.FrameTime());
            for (size_t i = 1; i < screen.size(); ++i) {
                engine.QueuePointer({PointerPhase::Move, screen[i]});
                if (i + 1 == screen.size()) engine.QueuePointer({PointerPhase::Up, screen[i]});
                game_.Frame(game_.FrameTime());
            }
            if (screen.size() == 1) {
                engine.QueuePointer({PointerPhase::Up, screen[0]});
                game_.Frame(game_.FrameTime());
            }
            return json{{"ok", true}}.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "settle") {
            double timeout = 5;
            if (auto t = cmd.find("timeout"); t != cmd.end()) {
                if (!t->is_number() || t->get<double>() < 0 || t->get<double>() > 600)
                    return Error("\"timeout\" must be seconds from 0 to 600")
                        .dump(-1, ' ', false, json::error_handler_t::replace);
                timeout = t->get<double>();
            }
            return json{{"ok", true}, {"pending", game_.Settle(timeout)}}.dump(
                -1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "state") {
            json s = game_.Snapshot();
            s["ok"] = true;
            return s.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "pause" || op == "resume") {
            engine.Pause(op == "pause");
            return json{{"ok", true}}.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "screenshot") {
            auto p = cmd.find("path");
            if (p == cmd.end() || !p->is_string() || p->get<std::string>().empty())
                return Error("screenshot needs a \"path\"")
                    .dump(-1, ' ', false, json::error_handler_t::replace);
            std::string err;
            if (!engine.GetBackend().Screenshot(engine, *p, err))
                return Error(err).dump(-1, ' ', false, json::error_handler_t::replace);
            return json{{"ok", true}}.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        if (op == "quit") {
            quit = true;
            return json{{"ok", true}}.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        return Error("unknown op \"" + op + "\"").dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception& e) {
        // A malformed value that slipped past the checks above: the run goes on.
        return Error(std::string("bad command: ") + e.what())
            .dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

} // namespace sw
