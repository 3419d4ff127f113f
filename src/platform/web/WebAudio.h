#pragma once
// Sound output through WebAudio: each clip's PCM becomes an AudioBuffer once, a play is a buffer
// source through a per-play gain into the master gain. Compressed clips (Ogg Opus files) are fetched
// by their asset path once the menu shows and decoded by the browser (decodeAudioData); a play
// before that is dropped. Mute per player stops what that player is
// playing and silences its later plays. Browsers start audio only after a user gesture: the page
// resumes the context on touchend and click (web/index.html), and plays before that are dropped.

#include "platform/Sound.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace sw {

class WebAudio : public AudioOutput {
  public:
    WebAudio();
    ~WebAudio() override;
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    void Play(const SoundClip& clip, float volume, int playerId) override;
    void SetMuted(int playerId, bool muted) override;
    void SetMasterDb(float db) override;

    // A compressed clip's file (path under the assets) will be wanted: fetched once the menu shows.
    static void Want(const std::string& path);
    // The menu is on screen: the files wanted so far are fetched and decoded now, later ones at once.
    static void MenuShown();

    // Plays handed to WebAudio so far (tests and the page read it).
    int PlaysStarted() const { return started_; }

  private:
    int BufferFor(const SoundClip& clip); // the page's buffer id, 0 without audio

    std::map<const AudioData*, std::pair<std::shared_ptr<const AudioData>, int>> buffers_;
    std::set<int> muted_;
    int started_ = 0;
};

} // namespace sw
