#pragma once
// Command-line options of every mode (the windowed game, headless script runs, the content check).

#include "platform/Backend.h"
#include "platform/Locale.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sw {

// The frame times a headless run takes (--dt, a step's "dt"): shorter frames make a "seconds" step
// run without end, longer ones an infinite clock.
constexpr float kMinFrameTime = 0.0001f;
constexpr float kMaxFrameTime = 10.0f;
// The most frames one step may run.
constexpr long long kMaxStepFrames = 10000000;

struct Options {
    bool headless = false;
    std::string script;    // "-" for stdin; empty: no script
    std::string dataDir;   // default: the user's XDG data folder + /scratchword
    std::string assetsDir; // default: the installed or source-tree assets
    ScreenInfo screen;     // --screen WxH, --safe-area X,Y,W,H
    bool safeAreaGiven = false;
    std::string lang;         // --lang TAG; empty: from the environment
    std::optional<Date> date; // --date YYYY-MM-DD
    std::optional<std::uint64_t> seed;
    std::string statsUrl;     // --stats-url; empty: from the settings file
    std::string ads = "fill"; // fill | fail | none
    float dt = 1.0f / 60;     // headless frame time, seconds, kMinFrameTime..kMaxFrameTime
    std::optional<int> pack;  // --pack ID
    float windowScale = 0;    // 0: fit the desktop
    bool checkContent = false;
    std::string settingsFile;   // --settings FILE; default: config/settings.json beside the assets
    bool verbose = false;       // log lines to stderr in windowed runs too
    bool reducedMotion = false; // the player asked for less motion (the browser's prefers-reduced-motion)
    bool help = false;
};

// Parses argv; on a bad option or value returns nothing and sets error to one clear line.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string UsageText();

} // namespace sw
