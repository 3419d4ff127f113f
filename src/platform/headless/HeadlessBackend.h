#pragma once
// No window and no audio device: for tests and the automation runner. It records what would have
// been heard and opened, and draws only when asked for a screenshot (through an offscreen renderer
// handed in by the application, when one is built).

#include "platform/Backend.h"
#include "platform/Sound.h"

#include <functional>
#include <string>
#include <vector>

namespace sw {

class HeadlessAudio : public AudioOutput {
  public:
    void Play(const SoundClip& clip, float volume, int playerId) override;
    void SetMuted(int playerId, bool muted) override;
    void SetMasterDb(float db) override { masterDb = db; }
    struct Heard {
        std::string clip;
        float volume;
        int player;
    };
    std::vector<Heard> heard;
    float masterDb = 0;
};

class HeadlessBackend : public Backend {
  public:
    using ScreenshotFn = std::function<bool(Engine&, const std::string&, std::string&)>;
    AudioOutput* Audio() override { return &audio; }
    void Render(Engine&) override { ++frames; }
    bool Screenshot(Engine& engine, const std::string& path, std::string& error) override;
    bool OpenUrl(const std::string& url) override;
    // No system clipboard: the text is kept here (tests and the automation read it).
    bool CopyText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    void SetScreenshotRenderer(ScreenshotFn fn) { screenshot_ = std::move(fn); }

    HeadlessAudio audio;
    std::vector<std::string> openedUrls;
    std::string clipboard;
    long frames = 0;

  private:
    ScreenshotFn screenshot_;
};

} // namespace sw
