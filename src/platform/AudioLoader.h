#pragma once
// Sound files for the sound system. Pure C++, so headless runs load clips too.
//
// WAV becomes mono 16-bit PCM: RIFF/WAVE with PCM 8/16/24/32-bit integer or 32/64-bit float samples,
// any channel count (mixed down to mono) and any sample rate. Ogg Opus (the shipped sounds) is only
// checked to be an Opus stream and kept compressed: the backend decodes it. Anything else is refused
// with a reason.

#include "platform/Sound.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sw {

// Longest clip accepted, in sample frames (a sound effect, not a music track).
inline constexpr std::uint32_t kMaxWavFrames = 48000u * 60u;

// The clip in the file; nullopt with a one-line reason when it is missing or not a usable WAV.
std::optional<AudioData> LoadWav(const std::string& path, std::string& error);
// The same from bytes already in memory.
std::optional<AudioData> ParseWav(std::span<const std::uint8_t> bytes, std::string& error);

// Largest compressed sound file accepted.
inline constexpr size_t kMaxEncodedSoundBytes = 4u << 20;

// The Ogg Opus file at path (its bytes, with path as given); nullopt with a one-line reason when it is
// missing, too large or does not start as an Ogg Opus stream.
std::optional<EncodedAudio> LoadOpus(const std::string& path, std::string& error);
// Whether bytes begin as an Ogg Opus stream: an Ogg page whose first packet is "OpusHead".
bool LooksLikeOggOpus(std::span<const std::uint8_t> bytes);

} // namespace sw
