// Every screen and panel on every screen shape in every language and every comfort mode, through the
// layout op: no text that does not fit, no two buttons on top of each other, no button (nor an ad's
// text) outside the safe area, no button under something else, no letter tile over the answer row or
// the ink bar. A phone held sideways is turned at each stop and must show the turn screen, then play on
// upright where it stood. A tablet held sideways plays in the landscape arrangement with every tile,
// slot, hint and the clear control at least 44 CSS pixels. With large tiles they are at least 48
// CSS pixels; with high contrast every text stands out 4.5 : 1 from what is drawn behind it and every
// button 3 : 1.
#include "GameProcess.h"
#include "services/StatsServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>

namespace sw::test {
namespace {

using nlohmann::json;

struct Shape {
    const char* name;
    int w, h;
    std::vector<int> safe; // x, y, w, h from the bottom-left
    bool touch;            // a phone: held sideways it shows the turn screen
    float pixelRatio;
    const char* arrangement = "column"; // the level screen's, as the layout op reports it
    float leastTile = 0;                // CSS pixels: the smallest tile, slot or hint allowed
};

// A phone held sideways: turned at every stop, played upright in between.
bool TurnsUpright(const Shape& s) {
    return std::string(s.arrangement) == "turnUpright";
}

const Shape kShapes[] = {
    {"phone720", 720, 1280, {0, 0, 720, 1280}, true, 2},
    {"phone1080", 1080, 1920, {0, 0, 1080, 1920}, true, 2.625f},
    {"notch", 1080, 2340, {0, 0, 1080, 2250}, true, 2.625f},
    {"tablet", 1536, 2048, {0, 0, 1536, 2048}, true, 2},
    {"desktop", 1920, 1080, {0, 0, 1920, 1080}, false, 1},
    // Held sideways at every stop; played upright (1170 x 2532, the same phone) in between.
    {"sideways", 2532, 1170, {141, 63, 2250, 1107}, true, 3, "turnUpright"},
    // A tablet held sideways (an iPad): the column would make the tiles 42 CSS pixels, so the level
    // spreads across the screen.
    {"tabletLandscape", 2048, 1536, {0, 0, 2048, 1536}, true, 2, "landscape", 44},
};

// A comfort mode: the switches as the comfort file holds them when the game starts.
struct Mode {
    const char* name;
    bool largeTiles, highContrast, reducedMotion;
};
const Mode kModes[] = {
    {"plain", false, false, false},
    {"largeTiles", true, false, false},
    {"highContrast", false, true, false},
    {"reducedMotion", false, false, true},
};

struct Rect4 {
    double x, y, w, h;
    double XMax() const { return x + w; }
    double YMax() const { return y + h; }
};

Rect4 R(const json& a) {
    return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>(), a[3].get<double>()};
}

double Overlap(const Rect4& a, const Rect4& b) {
    const double w = std::min(a.XMax(), b.XMax()) - std::max(a.x, b.x);
    const double h = std::min(a.YMax(), b.YMax()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Inside(const Rect4& inner, const Rect4& outer, double slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.XMax() <= outer.XMax() + slack &&
           inner.YMax() <= outer.YMax() + slack;
}

struct Rgb {
    double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
double Luminance(Rgb c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is drawn under point (x, y) by the entries before `upTo` (and the entry's own image when
// withOwn): their colours composited in paint order over black. False when a picture lies under it,
// whose colours are its own.
bool Backdrop(const json& els, size_t upTo, bool withOwn, double x, double y, Rgb& out) {
    out = {0, 0, 0};
    for (size_t j = 0; j < upTo + (withOwn ? 1 : 0); ++j) {
        const json& e = els[j];
        if (!e.contains("color")) continue;
        const Rect4 r = R(e["rect"]);
        if (x < r.x || x > r.XMax() || y < r.y || y > r.YMax()) continue;
        const json& c = e["color"];
        if (c[3].get<double>() <= 0 && !e.contains("top")) continue;
        if (e.value("textured", false)) return false;
        Rgb col{c[0], c[1], c[2]};
        double a = c[3];
        if (e.contains("top")) {
            // A gradient: its bottom colour at the bottom edge, its top colour at the top edge.
            const json& t = e["top"];
            const double f = r.h > 0 ? (y - r.y) / r.h : 0;
            col = Mix(col, Rgb{t[0], t[1], t[2]}, f);
            a = a + (t[3].get<double>() - a) * f;
        }
        out = Mix(out, col, a);
    }
    return true;
}

// The contrast faults of the entries in front: texts under 4.5 : 1, buttons under 3 : 1.
std::vector<std::string> ContrastFaults(const json& els, size_t front) {
    std::vector<std::string> out;
    for (size_t i = front; i < els.size(); ++i) {
        const json& e = els[i];
        const Rect4 r = R(e["rect"]);
        const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        Rgb back;
        if (e.contains("textColor")) {
            if (!Backdrop(els, i, true, cx, cy, back)) continue;
            const json& t = e["textColor"];
            const Rgb text = Mix(back, Rgb{t[0], t[1], t[2]}, t[3]);
            const double ratio = Contrast(text, back);
            if (ratio < 4.5)
                out.push_back("text contrast " + std::to_string(ratio) + ": " + e["name"].get<std::string>());
        }
        if (e["kind"] == "button" && e.contains("color") && e["color"][3].get<double>() > 0) {
            Rgb under, own;
            if (!Backdrop(els, i, false, cx, cy, under) || !Backdrop(els, i, true, cx, cy, own)) continue;
            const double ratio = Contrast(own, under);
            if (ratio < 3)
                out.push_back("button contrast " + std::to_string(ratio) + ": " +
                              e["name"].get<std::string>());
        }
    }
    return out;
}

// The faults of one layout answer, one line each.
std::vector<std::string> Faults(const json& layout, const Mode& mode, const Shape& shape) {
    const float pixelRatio = shape.pixelRatio;
    const float leastTile = mode.largeTiles ? std::max(48.0f, shape.leastTile) : shape.leastTile;
    std::vector<std::string> out;
    const json& els = layout["elements"];
    const Rect4 safe = R(layout["safe"]);
    // The topmost layer that covers the whole safe area and takes taps (a dialog's shade, the turn
    // screen): what lies under it is behind, out of play.
    size_t front = 0;
    for (size_t i = 0; i < els.size(); ++i)
        if (els[i]["blocks"] == true && Inside(safe, R(els[i]["rect"]))) front = i + 1;
    std::vector<size_t> buttons;
    const json* inkBar = nullptr;
    std::vector<const json*> slots, tiles, markers;
    for (size_t i = 0; i < els.size(); ++i) {
        const json& e = els[i];
        const std::string name = e["name"];
        if (e.contains("fits") && e["fits"] == false) out.push_back("text does not fit: " + name);
        // A wrapped text whose last line is one short word under a full line ("word," alone).
        if (e.contains("lines") && e["lines"].size() >= 2) {
            const std::string last = e["lines"].back(), before = e["lines"][e["lines"].size() - 2];
            if (last.find(' ') == std::string::npos && before.find(' ') != std::string::npos &&
                last.size() * 3 < before.size())
                out.push_back("one word alone on the last line: " + name + " (" + last + ")");
        }
        // The ads' texts (their label above all) are seen whatever lies over the game: never under a
        // notch or a rounded corner.
        if (e["kind"] == "text") {
            const std::string path = e["path"];
            const std::string view = path.substr(0, path.find('/'));
            if ((view == "adBanner" || view == "adInterstitial" || view == "adVideo" || view == "adClose") &&
                !Inside(R(e["rect"]), safe))
                out.push_back("ad text outside the safe area: " + name);
        }
        if (i < front) continue;
        if (name == "inkBar" || name.ends_with("/inkBar")) inkBar = &e;
        if (name.rfind("slot:", 0) == 0 || name == "clear") slots.push_back(&e);
        if (name.rfind("letter:", 0) == 0) tiles.push_back(&e);
        if (name.find("/slotMarker:") != std::string::npos) markers.push_back(&e);
        if (e["kind"] != "button") continue;
        buttons.push_back(i);
        if (leastTile > 0 && (name.rfind("letter:", 0) == 0 || name.rfind("slot:", 0) == 0 ||
                              name == "clear" || name == "hint1" || name == "hint2")) {
            const Rect4 r = R(e["rect"]);
            if (std::min(r.w, r.h) / pixelRatio < leastTile - 0.01)
                out.push_back("tile under " + std::to_string(leastTile) + " CSS px (" +
                              std::to_string(std::min(r.w, r.h) / pixelRatio) + "): " + name);
        }
        const Rect4 r = R(e["rect"]);
        if (!Inside(r, safe)) out.push_back("button outside the safe area: " + name);
        if (e["reachable"] != true) out.push_back("button covered: " + name);
    }
    // Mistake rings of neighbouring slots stay apart: touching, a row of them reads as one red bar.
    for (size_t a = 0; a < markers.size(); ++a)
        for (size_t b = a + 1; b < markers.size(); ++b)
            if (Overlap(R((*markers[a])["rect"]), R((*markers[b])["rect"])) > 0)
                out.push_back("mistake rings touch: " + (*markers[a])["name"].get<std::string>() + " and " +
                              (*markers[b])["name"].get<std::string>());
    for (size_t a = 0; a < buttons.size(); ++a)
        for (size_t b = a + 1; b < buttons.size(); ++b)
            if (Overlap(R(els[buttons[a]]["rect"]), R(els[buttons[b]]["rect"])) > 1)
                out.push_back("buttons overlap: " + els[buttons[a]]["name"].get<std::string>() + " and " +
                              els[buttons[b]]["name"].get<std::string>());
    // A text with something drawn over it that is not its own part (a coin over a label).
    for (size_t i = front; i < els.size(); ++i) {
        if (els[i]["kind"] != "text") continue;
        const Rect4 t = R(els[i]["rect"]);
        const std::string path = els[i]["path"];
        for (size_t j = i + 1; j < els.size(); ++j) {
            const std::string other = els[j]["path"];
            if (other.rfind(path + "/", 0) == 0) continue; // its own child
            if (Overlap(t, R(els[j]["rect"])) > 0.02 * t.w * t.h)
                out.push_back("text under " + els[j]["name"].get<std::string>() + ": " +
                              els[i]["name"].get<std::string>());
        }
    }
    // The level end's crowd panel between the picture and the solved word, touching neither.
    for (const json& a : els)
        if (a["name"] == "networkPanel")
            for (const json& b : els)
                if ((b["name"] == "answerGlow" || b["name"] == "pictureCard") &&
                    Overlap(R(a["rect"]), R(b["rect"])) > 1)
                    out.push_back("the crowd panel overlaps " + b["name"].get<std::string>());
    for (const json* t : tiles) {
        for (const json* s : slots)
            if (Overlap(R((*t)["rect"]), R((*s)["rect"])) > 1)
                out.push_back("tile over the answer row: " + (*t)["name"].get<std::string>());
        if (inkBar && Overlap(R((*t)["rect"]), R((*inkBar)["rect"])) > 1)
            out.push_back("tile over the ink bar: " + (*t)["name"].get<std::string>());
    }
    if (mode.highContrast)
        for (auto& f : ContrastFaults(els, front))
            out.push_back(f);
    return out;
}

// The same phone upright: the notch at the top, the home bar at the bottom.
std::vector<int> UprightSafe(const Shape& s) {
    const int bottom = s.safe[1], top = s.safe[0];
    return {0, bottom + 39, s.h, s.w - top - bottom - 39};
}

bool Visible(const json& s, const std::string& name) {
    return std::find(s["visible"].begin(), s["visible"].end(), name) != s["visible"].end();
}

class Walk {
  public:
    Walk(const Shape& shape, const Mode& mode, int lang, const std::vector<std::string>& args)
        : shape_(shape), mode_(mode), lang_(lang), game_(args) {}

    json Send(const json& c) { return game_.Send(c); }
    json Step(double s) { return Send(json{{"op", "step"}, {"seconds", s}}); }
    json State() { return Send(json{{"op", "state"}}); }
    json Tap(const std::string& name) { return Send(json{{"op", "tap"}, {"name", name}}); }

    // One stop of the walk: the layout is checked (for the sideways phone: turned, checked, turned back).
    void Check(const std::string& screen) {
        const std::string where =
            std::string(shape_.name) + " " + mode_.name + " language " + std::to_string(lang_) + " " + screen;
        if (TurnsUpright(shape_)) {
            Resize(shape_.w, shape_.h, shape_.safe);
            Send(json{{"op", "step"}, {"frames", 1}});
            json l = Send(json{{"op", "layout"}});
            EXPECT_EQ(l["turned"], true) << where;
            EXPECT_EQ(l["arrangement"], "turnUpright") << where;
            for (const auto& f : Faults(l, mode_, shape_))
                ADD_FAILURE() << where << " (sideways): " << f;
            bool asked = false;
            for (const auto& e : l["elements"])
                asked = asked || e["name"] == "turnText";
            EXPECT_TRUE(asked) << where << ": the turn screen says nothing";
            Upright();
            Send(json{{"op", "step"}, {"frames", 1}});
        }
        json l = Send(json{{"op", "layout"}});
        ASSERT_EQ(l["ok"], true) << where;
        EXPECT_EQ(l["turned"], false) << where;
        EXPECT_EQ(l["arrangement"], std::string(TurnsUpright(shape_) ? "column" : shape_.arrangement))
            << where;
        for (const auto& f : Faults(l, mode_, shape_))
            ADD_FAILURE() << where << ": " << f;
    }

    void Upright() {
        if (TurnsUpright(shape_)) Resize(shape_.h, shape_.w, UprightSafe(shape_));
    }

    // Spells the level's word, or with backwards its letters in reverse order (a wrong answer);
    // false when backwards reads as the word itself.
    bool Spell(bool backwards = false) { return SpellWord(game_, backwards); }

  private:
    void Resize(int w, int h, const std::vector<int>& safe) {
        json r = Send(json{{"op", "resize"}, {"w", w}, {"h", h}, {"safe", safe}});
        ASSERT_EQ(r["ok"], true) << r.dump();
    }
    const Shape& shape_;
    const Mode& mode_;
    int lang_;
    GameSession game_;
};

class LayoutCheck : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(LayoutCheck, EveryScreenAndPanelInEveryLanguage) {
    const Shape& shape = kShapes[std::get<0>(GetParam())];
    const Mode& mode = kModes[std::get<1>(GetParam())];
    StatsServerProcess server;
    bool crowd = StatsServerProcess::Available() && server.Start();
    // Two players before us on the level the walk ends, so its end shows the crowd panel.
    for (int k = 0; crowd && k < 2; ++k) {
        const std::string cmd =
            "curl -s -X POST --data 'pack=2&level=1&percent=" + std::to_string(40 + 20 * k) + "' '" +
            server.Url() + "pictures/set_params.php' > /dev/null";
        crowd = std::system(cmd.c_str()) == 0;
    }
    for (int lang = 0; lang < 8; ++lang) {
        const std::string dir = TempDir("layout");
        {
            // Nine levels solved: pack 1 is one level from its end, pack 5 still locked; a daily bonus is
            // due.
            std::ofstream prefs(dir + "/prefs.txt");
            prefs << "i\tcoins\t500\ni\tcomplete\t9\ni\tpack1\t9\ni\tlanguage\t" << lang
                  << "\ni\tsounds\t1\ns\tdcoins\t2026-12-22 00:00:00\n";
            std::ofstream comfort(dir + "/comfort.txt");
            comfort << "largeTiles\t" << mode.largeTiles << "\nhighContrast\t" << mode.highContrast
                    << "\nreducedMotion\t" << mode.reducedMotion << "\n";
        }
        std::vector<std::string> args{
            "--data-dir", dir,          "--seed",      "5",
            "--date",     "2026-12-23", "--stats-url", crowd ? server.Url() : "http://127.0.0.1:9/"};
        const bool sideways = TurnsUpright(shape);
        const int w = sideways ? shape.h : shape.w, h = sideways ? shape.w : shape.h;
        std::vector<int> safe = shape.safe;
        if (sideways) safe = UprightSafe(shape);
        args.insert(args.end(), {"--screen", std::to_string(w) + "x" + std::to_string(h), "--safe-area",
                                 std::to_string(safe[0]) + "," + std::to_string(safe[1]) + "," +
                                     std::to_string(safe[2]) + "," + std::to_string(safe[3]),
                                 "--pixel-ratio", std::to_string(shape.pixelRatio)});
        if (shape.touch) args.push_back("--touch");
        Walk walk(shape, mode, lang, args);
        walk.Step(1);
        const json comfort = walk.State()["comfort"];
        ASSERT_EQ(comfort["largeTiles"], mode.largeTiles) << comfort.dump();
        ASSERT_EQ(comfort["highContrast"], mode.highContrast) << comfort.dump();
        ASSERT_EQ(comfort["reducedMotion"], mode.reducedMotion) << comfort.dump();
        ASSERT_TRUE(Visible(walk.State(), "daylyCoinsPanel")) << shape.name << " " << lang;
        walk.Check("daily bonus");
        walk.Tap("dailyBonusClaim");
        walk.Step(3);
        walk.Check("menu");
        // Escape on the menu asks whether to quit; Escape again says no.
        walk.Send(json{{"op", "key"}, {"key", "escape"}});
        ASSERT_TRUE(Visible(walk.State(), "quitPanel")) << shape.name << " " << lang;
        walk.Check("quit confirm");
        walk.Send(json{{"op", "key"}, {"key", "escape"}});
        ASSERT_FALSE(Visible(walk.State(), "quitPanel")) << shape.name << " " << lang;
        walk.Tap("albumButton");
        walk.Step(0.2);
        walk.Check("album");
        walk.Tap("albumPicture:1:0");
        walk.Check("album picture");
        walk.Tap("albumLargeClose"); // the large picture goes
        walk.Tap("albumClose");
        walk.Tap("settingsButton");
        walk.Check("settings");
        walk.Tap("languageButton");
        walk.Check("language menu");
        walk.Tap("languageClose");
        walk.Tap("settingsClose");
        walk.Tap("pack:5");
        ASSERT_TRUE(Visible(walk.State(), "unlockMenu")) << shape.name << " " << lang;
        walk.Check("unlock dialog");
        walk.Tap("unlockClose");
        walk.Tap("coinsButton");
        walk.Check("coins panel");
        walk.Tap("watchVideo");
        walk.Step(1);
        walk.Check("rewarded video");
        walk.Step(5);
        walk.Check("rewarded video at its end");
        walk.Tap("adClose");
        walk.Step(3);

        // A level, its end with the crowd panel, then the third move on shows the interstitial.
        walk.Tap("pack:2");
        walk.Step(1);
        // The level's crowd figures are in before it is solved, however slow the machine.
        walk.Send(json{{"op", "settle"}, {"timeout", 10}});
        walk.Check("level");
        // A wrong answer: the mistake marks, by a sign on each letter too in high contrast.
        if (walk.Spell(true)) {
            walk.Step(0.3);
            walk.Check("mistake marks");
            bool sign = false;
            const json layout = walk.Send(json{{"op", "layout"}});
            for (const auto& e : layout["elements"])
                sign = sign || e["name"].get<std::string>().find("mistakeSign") != std::string::npos;
            EXPECT_EQ(sign, mode.highContrast) << shape.name << " " << mode.name << " " << lang;
            walk.Step(1);
        }
        for (int i = 0; i < 3; ++i) {
            walk.Spell();
            walk.Step(4);
            walk.Send(json{{"op", "settle"}, {"timeout", 10}});
            walk.Step(0.2);
            if (i == 0) {
                if (crowd) {
                    EXPECT_TRUE(Visible(walk.State(), "networkPanel")) << shape.name << " " << lang;
                    // The histogram beside the crowd text, on screen and clear of the text.
                    const json layout = walk.Send(json{{"op", "layout"}});
                    const json *chart = nullptr, *text = nullptr;
                    for (const auto& e : layout["elements"]) {
                        if (e["name"] == "crowdChart") chart = &e;
                        if (e["name"] == "crowdText") text = &e;
                    }
                    EXPECT_NE(chart, nullptr) << shape.name << " " << mode.name << " " << lang;
                    if (chart) {
                        EXPECT_TRUE(Inside(R((*chart)["rect"]), R(layout["safe"])))
                            << shape.name << " " << mode.name << " " << lang;
                        if (text)
                            EXPECT_LE(Overlap(R((*chart)["rect"]), R((*text)["rect"])), 0)
                                << shape.name << " " << mode.name << " " << lang;
                    }
                }
                walk.Check("level end");
            }
            walk.Tap("nextButton");
            walk.Step(1);
        }
        json s = walk.State();
        if (Visible(s, "adInterstitial")) {
            walk.Check("interstitial");
            walk.Tap("adClose");
        } else {
            ADD_FAILURE() << shape.name << " " << lang << ": no interstitial on the third move on";
        }
        walk.Step(1);
        walk.Tap("menuButton");
        walk.Step(1);

        // The last level of pack 1: the win panel.
        walk.Tap("pack:1");
        walk.Step(1);
        walk.Spell();
        walk.Step(4);
        ASSERT_TRUE(Visible(walk.State(), "winPanel")) << shape.name << " " << lang;
        walk.Check("win panel");
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutCheck,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kShapes))),
                                            ::testing::Range(0, static_cast<int>(std::size(kModes)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
                             return std::string(kShapes[std::get<0>(i.param)].name) + "_" +
                                    kModes[std::get<1>(i.param)].name;
                         });

} // namespace
} // namespace sw::test
