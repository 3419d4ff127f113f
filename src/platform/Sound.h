#pragma once
// Sound: clips, per-component players with one-shot play and mute, and the mixer's named volumes.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sw {

// Decoded PCM of a clip, as the backend wants it; empty when the file was missing or broken.
struct AudioData {
    std::vector<std::int16_t> samples; // mono
    int sampleRate = 44100;
};

// A compressed sound file (Ogg Opus) that the backend decodes with the platform's own decoder
// (SDL_mixer on the desktop, the browser's decodeAudioData). In the browser the bytes stay empty:
// the page fetches the file by its path after the menu shows.
struct EncodedAudio {
    std::string path; // under the asset folder, e.g. "sounds/click.opus"
    std::vector<std::uint8_t> bytes;
};

// A clip holds decoded PCM (data), a compressed file (encoded), or neither when it failed to load.
struct SoundClip {
    std::string name;
    std::shared_ptr<const AudioData> data;
    std::shared_ptr<const EncodedAudio> encoded = nullptr;
};
using ClipRef = std::shared_ptr<const SoundClip>;

// What a backend does with sound. The headless one records; the SDL one plays.
class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    virtual void Play(const SoundClip& clip, float volume, int playerId) = 0;
    virtual void SetMuted(int playerId, bool muted) = 0;
    // Master gain in decibels (0 = unchanged, -80 = silent).
    virtual void SetMasterDb(float db) = 0;
};

struct PlayedSound {
    std::string clip;
    float volume;
    bool muted; // the player was muted, so nothing was heard
    std::uint64_t frame;
};

class SoundSystem;

// A sound player (one per component that plays sounds).
class SoundPlayer {
  public:
    SoundPlayer(SoundSystem& system, int id) : system_(&system), id_(id) {}
    void PlayOneShot(const ClipRef& clip, float volume = 1);
    void SetMute(bool mute);
    bool Mute() const { return mute_; }
    int Id() const { return id_; }

  private:
    SoundSystem* system_;
    int id_;
    bool mute_ = false;
};

class SoundSystem {
  public:
    void SetOutput(AudioOutput* out) { out_ = out; }
    SoundPlayer& CreatePlayer();
    // The mixer: named volume parameters in decibels; "sounds" drives the master gain.
    void SetMixerFloat(const std::string& name, float db);
    float GetMixerFloat(const std::string& name) const;
    const std::vector<PlayedSound>& Played() const { return played_; }
    void SetFrame(std::uint64_t f) { frame_ = f; }

  private:
    friend class SoundPlayer;
    void Play(const SoundPlayer& p, const SoundClip& clip, float volume);
    void Mute(const SoundPlayer& p, bool mute);
    AudioOutput* out_ = nullptr;
    std::vector<std::unique_ptr<SoundPlayer>> players_;
    std::map<std::string, float> mixer_;
    std::vector<PlayedSound> played_;
    std::uint64_t frame_ = 0;
};

} // namespace sw
