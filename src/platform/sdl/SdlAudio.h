#pragma once
// Sound output through SDL_mixer: one-shot clips on free mixer channels, a volume per play, mute
// per player (cutting off what that player is playing), and the master gain in decibels. Compressed
// clips (Ogg Opus) are decoded by SDL_mixer at their first play, PCM clips converted; either once.
//
// Without an audio device (a CI machine) it stays silent and says so in one line.

#include "platform/Sound.h"

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sw {

class SdlAudio : public AudioOutput {
  public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(const SoundClip& clip, float volume, int playerId) override;
    void SetMuted(int playerId, bool muted) override;
    void SetMasterDb(float db) override;

    bool IsOpen() const { return open_; }
    // Lines for the log (why the device is silent), handed over once.
    std::vector<std::string> TakeNotes() { return std::move(notes_); }
    // Mixer channels playing right now for the player (tests, diagnostics).
    int PlayingFor(int playerId) const;

    static constexpr int kChannels = 32;

  private:
    struct Converted {
        std::shared_ptr<const void> source; // keeps the key alive
        std::vector<Uint8> pcm;             // in the device's format (PCM clips)
        Mix_Chunk* chunk = nullptr;         // null: the clip could not be decoded
        bool owned = false;                 // decoded by SDL_mixer, which owns the samples too
    };
    Mix_Chunk* ChunkFor(const SoundClip& clip);
    bool ConvertPcm(const SoundClip& clip, Converted& c);

    bool open_ = false;
    bool subsystem_ = false;
    bool opus_ = false; // Mix_Init took MIX_INIT_OPUS
    int deviceRate_ = 44100;
    Uint16 deviceFormat_ = AUDIO_S16SYS;
    int deviceChannels_ = 2;
    // By clip data (AudioData or EncodedAudio); the clip that plays keeps its data alive.
    std::map<const void*, Converted> chunks_;
    std::vector<int> channelOwner_ = std::vector<int>(kChannels, -1);
    std::set<int> muted_;
    std::vector<std::string> notes_;
};

} // namespace sw
