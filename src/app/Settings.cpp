/*
 * Turns the JSON settings file into a Settings value. Load starts from the defaults and checks the
 * type of each entry it reads, so one bad entry does not spoil the others.
 */
#include "app/Settings.h"

#include "platform/FileSystem.h"

#include <nlohmann/json.hpp>

namespace sw {

namespace {
std::string Str(const nlohmann::json& j, const char* key, const std::string& def) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}
AdIds Ids(const nlohmann::json& j) {
    // A set missing from the file arrives here as null and gives empty identifiers.
    if (!j.is_object()) return {};
    return {Str(j, "appId", ""), Str(j, "bannerId", ""), Str(j, "interstitialId", ""),
            Str(j, "rewardId", "")};
}
} // namespace

Settings Settings::Load(const std::string& path, std::string& error) {
    Settings s;
    auto text = ReadWholeFile(path);
    if (!text) {
        error = "no settings file at " + path + "; using the defaults";
        return s;
    }
    // The last argument turns exceptions off: broken text gives a discarded value, which fails the
    // object test below.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        error = "the settings file " + path + " is not a JSON object; using the defaults";
        return s;
    }
    s.statsUrl = Str(j, "statsUrl", s.statsUrl);
    if (auto it = j.find("isTest"); it != j.end() && it->is_boolean()) s.isTest = *it;
    if (auto ads = j.find("ads"); ads != j.end() && ads->is_object()) {
        s.testIds = Ids(ads->value("test", nlohmann::json()));
        // The desktop and browser builds use the Android set as their release identifiers.
        s.releaseIds = Ids(ads->value("android", nlohmann::json()));
    }
    // A number out of range, such as 0 or 900, leaves the default of 10; it is not clamped to the
    // nearest limit.
    if (auto it = j.find("httpTimeoutSeconds");
        it != j.end() && it->is_number() && it->get<double>() >= 0.1 && it->get<double>() <= 600)
        s.httpTimeoutSeconds = *it;
    s.vkUrl = Str(j, "vkUrl", "");
    s.rateUrl = Str(j, "rateUrl", "");
    s.webGameUrl = Str(j, "webGameUrl", s.webGameUrl);
    return s;
}

} // namespace sw
