/*
 * Plays sound clips on SDL_mixer channels. The constructor records how far setup got in separate
 * flags, and the destructor undoes just those steps; with no open device Play does nothing. Play
 * takes a clip's chunk from a cache filled at first use, starts it on a free channel and remembers
 * which player owns that channel, so that muting can find and stop it. Notes about failures pile
 * up until TakeNotes hands them over.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace sw {

namespace {
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Neither a sound card nor a sound server: SDL's ALSA probe would write a dozen error lines to
// stderr before failing, so the quiet dummy driver stands in. A driver the user chose is kept.
bool NoSoundDevice() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return false;
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    const bool card = cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime ? runtime : "";
    const bool server = !dir.empty() && (Exists(dir + "/pulse/native") || Exists(dir + "/pipewire-0"));
    return !card && !server;
}
} // namespace

SdlAudio::SdlAudio() {
    if (NoSoundDevice()) {
        // Must be set before the audio subsystem starts, since SDL picks its driver then.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        notes_.push_back("sound: no sound device found, playing silently");
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        notes_.push_back(std::string("sound off: no audio system (") + SDL_GetError() + ")");
        return;
    }
    subsystem_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        notes_.push_back(std::string("sound off: no audio device (") + Mix_GetError() + ")");
        return;
    }
    open_ = true;
    // The shipped sounds are Ogg Opus; SDL_mixer decodes them through libopusfile.
    if (!(Mix_Init(MIX_INIT_OPUS) & MIX_INIT_OPUS))
        notes_.push_back(std::string("sound: this SDL_mixer cannot decode Opus (") + Mix_GetError() + ")");
    else
        opus_ = true;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels))
        deviceRate_ = freq, deviceFormat_ = format, deviceChannels_ = channels;
    Mix_AllocateChannels(kChannels);
    Mix_MasterVolume(MIX_MAX_VOLUME);
}

SdlAudio::~SdlAudio() {
    if (open_) {
        // Channels stop before their chunks are freed, and the chunks go while the mixer is still
        // open. For PCM clips Mix_FreeChunk releases just the chunk header; the samples live in
        // Converted::pcm.
        Mix_HaltChannel(-1);
        for (auto& [key, c] : chunks_)
            Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
    }
    if (opus_) Mix_Quit();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkFor(const SoundClip& clip) {
    // The address of the shared data is the key, so clips with the same data share one chunk.
    // Encoded data wins when a clip has both.
    const void* key = clip.encoded ? static_cast<const void*>(clip.encoded.get()) : clip.data.get();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.chunk;
    Converted c;
    // Holding the data keeps its address from being reused by another clip, which would then find
    // the wrong chunk.
    c.source =
        clip.encoded ? std::shared_ptr<const void>(clip.encoded) : std::shared_ptr<const void>(clip.data);
    if (clip.encoded) {
        // SDL_mixer decodes the whole file and converts it to the device's format once.
        const std::vector<std::uint8_t>& bytes = clip.encoded->bytes;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        c.chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!c.chunk) {
            notes_.push_back("sound " + clip.name + " not decoded: " + Mix_GetError());
            chunks_.emplace(key, std::move(c)); // not tried again at every play
            return nullptr;
        }
        c.owned = true;
    } else {
        if (!ConvertPcm(clip, c)) return nullptr;
    }
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(key, std::move(c)); // the vector's buffer moves with it, unchanged
    return chunk;
}

// Converts mono 16-bit samples in place. SDL needs room for len_mult times the input, so the
// buffer is sized up front and trimmed to the real result afterwards. For example, 1000 samples
// are 2000 bytes; going from 22050 Hz to 44100 Hz 16-bit stereo ends near 8000.
bool SdlAudio::ConvertPcm(const SoundClip& clip, Converted& c) {
    const AudioData* data = clip.data.get();
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, data->sampleRate, deviceFormat_,
                          static_cast<Uint8>(deviceChannels_), deviceRate_) < 0) {
        notes_.push_back("sound " + clip.name + " not played: " + SDL_GetError());
        return false;
    }
    const size_t bytes = data->samples.size() * sizeof(std::int16_t);
    c.pcm.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.pcm.data(), data->samples.data(), bytes);
    cvt.buf = c.pcm.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        notes_.push_back("sound " + clip.name + " not played: " + SDL_GetError());
        return false;
    }
    c.pcm.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    // The chunk points into pcm without copying, so pcm must not be resized after this and must
    // outlive the chunk.
    c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
    return c.chunk != nullptr;
}

void SdlAudio::Play(const SoundClip& clip, float volume, int playerId) {
    if (!open_ || muted_.count(playerId)) return;
    const bool hasPcm = clip.data && !clip.data->samples.empty();
    const bool hasFile = clip.encoded && !clip.encoded->bytes.empty();
    if (!hasPcm && !hasFile) return;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0 || channel >= kChannels) return; // every channel busy: this one is skipped
    // The owner stays recorded after the sound ends, so readers of channelOwner_ also ask
    // Mix_Playing.
    channelOwner_[static_cast<size_t>(channel)] = playerId;
    // The channel is known only once playing has begun, so its volume follows. 0.5 gives 64 of
    // 128; NaN or infinity gives silence.
    float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

// The mute is remembered even with no device. Unmuting lets later plays through but does not bring
// back sounds that were cut.
void SdlAudio::SetMuted(int playerId, bool muted) {
    if (!muted) {
        muted_.erase(playerId);
        return;
    }
    muted_.insert(playerId);
    if (!open_) return;
    // What the player is sounding stops now (a scratch sound must not play on after mute).
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelOwner_[static_cast<size_t>(ch)] == playerId && Mix_Playing(ch)) Mix_HaltChannel(ch);
}

void SdlAudio::SetMasterDb(float db) {
    if (!open_ || std::isnan(db)) return;
    // Decibels to linear gain: -20 dB gives 0.1, which is 13 of 128. Anything at or below -80 is
    // silence, and positive values stay at full volume.
    float gain = db <= -80 ? 0.0f : std::clamp(std::pow(10.0f, db / 20.0f), 0.0f, 1.0f);
    Mix_MasterVolume(static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
}

int SdlAudio::PlayingFor(int playerId) const {
    if (!open_) return 0;
    int n = 0;
    for (int ch = 0; ch < kChannels; ++ch)
        n += channelOwner_[static_cast<size_t>(ch)] == playerId && Mix_Playing(ch);
    return n;
}

} // namespace sw
