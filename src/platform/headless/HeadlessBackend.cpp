/*
 * Stands in for sound, browser and screen by recording calls in public lists, and passes
 * screenshots to the injected renderer.
 */
#include "platform/headless/HeadlessBackend.h"

namespace sw {

void HeadlessAudio::Play(const SoundClip& clip, float volume, int playerId) {
    // At 10001 entries the oldest 5000 go, so long runs stay bounded.
    if (heard.size() > 10000) heard.erase(heard.begin(), heard.begin() + 5000);
    heard.push_back({clip.name, volume, playerId});
}

void HeadlessAudio::SetMuted(int, bool) {}

bool HeadlessBackend::Screenshot(Engine& engine, const std::string& path, std::string& error) {
    if (!screenshot_) {
        error = "this build has no offscreen renderer";
        return false;
    }
    return screenshot_(engine, path, error);
}

bool HeadlessBackend::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    return true;
}

} // namespace sw
