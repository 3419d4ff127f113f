/*
 * Turns the command line into an Options value, or into an error text and no value. ParseOptions
 * walks the arguments once and checks each value as it is read, using the strict number parsers
 * above it. Checks that depend on two options, the screen size and the safe area, wait until the
 * loop is over, so the options may come in any order. When an option is repeated, the last one
 * wins.
 */
#include "app/Options.h"

#include "platform/Split.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace sw {

namespace {

// Accepts a number only if it fills the whole string and lies within lo and hi, both included.
// "12px", an empty string, a leading plus sign and a value too large for long long all fail. On
// failure out keeps its old value.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Checks the form only and not the range. Texts such as "nan" and "inf" are valid here, so each
// caller has to test the result.
bool ParseFloat(const std::string& s, float& out) {
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

// A variable that is set but empty counts as unset. The last fallback is a folder relative to the
// working directory, used when neither variable helps.
std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/scratchword";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/scratchword";
    return ".scratchword";
}

} // namespace

std::string UsageText() {
    return R"(usage: scratchword [options]
  --headless              no window (tests, automation)
  --script FILE|-         read protocol commands from FILE or stdin (one JSON object per line)
  --data-dir DIR          persistent data folder (created if missing)
  --assets DIR            asset folder
  --screen WxH            screen size in pixels (default 1080x1920)
  --safe-area X,Y,W,H     safe area in pixels from the bottom-left (default: whole screen)
  --lang TAG              the device's system language (default: from the environment)
  --date YYYY-MM-DD       the local date the game sees
  --seed N                seed the random source
  --stats-url URL         base address of the statistics server
  --ads fill|fail|none    how the house-ad kit answers loads
  --dt SECONDS            frame time in headless mode (default 1/60)
  --pack ID               on start, open pack ID as a tap on its tile would
  --window-scale F        window size = screen size x F (default: fit the desktop)
  --touch                 the screen is a touch screen (a phone or tablet)
  --pixel-ratio R         screen pixels per CSS pixel of the device (default 1)
  --settings FILE         settings file (default: config/settings.json)
  --check-content         check every pack against the game's limits and exit (0 clean, 1 faults)
  --verbose               copy the diagnostic log to stderr
  --reduced-motion        decorative motion (pops, pulses, coin flights) kept small; timings unchanged
)";
}

// On failure the result is empty and error says why. Parsing does not stop at --help, so a bad
// option after it is still an error. argv[0] is skipped, so argc must be at least 1.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    o.dataDir = DefaultDataDir();
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. Whatever comes next is taken, even if it starts with a dash; that is how
        // "--script -" can name stdin.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--check-content")
            o.checkContent = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--reduced-motion")
            o.reducedMotion = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
            // The comma operator sets the error text first and then returns std::nullopt. The
            // checks below use the same form.
            if (o.dataDir.empty()) return error = "--data-dir needs a folder", std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--settings") {
            if (!value(o.settingsFile)) return std::nullopt;
        } else if (a == "--screen") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, 'x');
            long long w = 0, h = 0;
            // The split must give exactly two parts, so "1080" and "1080x1920x2" are refused
            // before any number is read.
            if (parts.size() != 2 || !ParseInt(parts[0], 1, 16384, w) || !ParseInt(parts[1], 1, 16384, h))
                return error = "--screen wants WxH in pixels, e.g. 1080x1920, not '" + v + "'", std::nullopt;
            o.screen.width = static_cast<int>(w);
            o.screen.height = static_cast<int>(h);
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            auto parts = Split(v, ',');
            long long n[4];
            // The loop ends at the first bad number, which leaves the rest of n unset. The test
            // below looks at ok first and so never reads those. X and Y may be 0, but width and
            // height may not.
            bool ok = parts.size() == 4;
            for (int k = 0; ok && k < 4; ++k)
                ok = ParseInt(parts[static_cast<size_t>(k)], 0, 16384, n[k]);
            if (!ok || n[2] == 0 || n[3] == 0)
                return error = "--safe-area wants X,Y,W,H in pixels, e.g. 0,0,1080,2250, not '" + v + "'",
                       std::nullopt;
            o.screen.safeArea = {float(n[0]), float(n[1]), float(n[2]), float(n[3])};
            o.safeAreaGiven = true;
        } else if (a == "--lang") {
            if (!value(o.lang)) return std::nullopt;
        } else if (a == "--date") {
            if (!value(v)) return std::nullopt;
            Date d;
            // The length test forces leading zeros: a month written with one digit makes the text
            // nine characters long and is refused.
            if (v.size() != 10 || !Locale::ParseDay(v, d))
                return error = "--date wants YYYY-MM-DD, not '" + v + "'", std::nullopt;
            o.date = d;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            long long s = 0;
            // Seeds stop at the largest signed 64-bit value, so the cast to unsigned below cannot
            // change the number.
            if (!ParseInt(v, 0, INT64_MAX, s))
                return error = "--seed wants a whole number, not '" + v + "'", std::nullopt;
            o.seed = static_cast<std::uint64_t>(s);
        } else if (a == "--stats-url") {
            if (!value(o.statsUrl)) return std::nullopt;
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test.
            if (o.statsUrl.rfind("http://", 0) != 0 && o.statsUrl.rfind("https://", 0) != 0)
                return error = "--stats-url wants an http:// or https:// address, not '" + o.statsUrl + "'",
                       std::nullopt;
        } else if (a == "--ads") {
            if (!value(o.ads)) return std::nullopt;
            if (o.ads != "fill" && o.ads != "fail" && o.ads != "none")
                return error = "--ads wants fill, fail or none, not '" + o.ads + "'", std::nullopt;
        } else if (a == "--dt") {
            if (!value(v)) return std::nullopt;
            // The range test is written as a negation because every comparison with NaN is false:
            // "nan" fails the range and is refused. Testing for too small or too large would let
            // it through.
            if (!ParseFloat(v, o.dt) || !(o.dt >= kMinFrameTime && o.dt <= kMaxFrameTime))
                return error = "--dt wants seconds from 0.0001 to 10, not '" + v + "'", std::nullopt;
        } else if (a == "--pack") {
            if (!value(v)) return std::nullopt;
            long long p = 0;
            if (!ParseInt(v, 1, 1000000, p))
                return error = "--pack wants a pack id, not '" + v + "'", std::nullopt;
            o.pack = static_cast<int>(p);
        } else if (a == "--touch") {
            o.screen.touch = true;
        } else if (a == "--pixel-ratio") {
            if (!value(v)) return std::nullopt;
            // Negated for the same reason, to catch NaN. The number goes straight into o, which
            // does no harm on failure since o is then dropped.
            if (!ParseFloat(v, o.screen.pixelRatio) || !(o.screen.pixelRatio >= 0.5f) ||
                o.screen.pixelRatio > 8)
                return error = "--pixel-ratio wants a ratio from 0.5 to 8, not '" + v + "'", std::nullopt;
        } else if (a == "--window-scale") {
            if (!value(v)) return std::nullopt;
            // Infinity passes the test for above 0 but is stopped by the upper limit of 8.
            if (!ParseFloat(v, o.windowScale) || !(o.windowScale > 0) || o.windowScale > 8)
                return error = "--window-scale wants a factor above 0, not '" + v + "'", std::nullopt;
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    // Filled in after the loop because --screen may come last; the default has to cover the final
    // screen size.
    if (!o.safeAreaGiven) o.screen.safeArea = {0, 0, float(o.screen.width), float(o.screen.height)};
    const Rect& s = o.screen.safeArea;
    // Checked against the final size as well. A safe area of 0,0,1080,2250 fails on the default
    // 1080x1920 screen because 2250 is above 1920, but passes with --screen 1080x2250 given before
    // or after it.
    if (s.XMax() > o.screen.width || s.YMax() > o.screen.height) {
        error = "--safe-area must lie inside the screen";
        return std::nullopt;
    }
    return o;
}

} // namespace sw
