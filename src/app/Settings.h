#pragma once
// Settings of the build (config/settings.json): the statistics server, the ad identifiers and the two
// web addresses of the settings panel. Command-line options override them.

#include "services/Admob.h"

#include <string>

namespace sw {

struct Settings {
    std::string statsUrl = "http://127.0.0.1:8088/";
    bool isTest = true;
    AdIds testIds, releaseIds;
    std::string vkUrl, rateUrl;
    // The browser game, which a device's sync link opens with the transfer code after "#sync=".
    std::string webGameUrl = "https://scratchword.example/play/";
    double httpTimeoutSeconds = 10; // the longest a statistics transfer may take (0.1 to 600)

    // Reads the file; a missing or broken file keeps the defaults and says why in error.
    static Settings Load(const std::string& path, std::string& error);
};

} // namespace sw
