#pragma once
// WAV files to the mono 16-bit PCM the sound system plays. Pure C++, so headless runs load clips too.
//
// Reads RIFF/WAVE with PCM 8/16/24/32-bit integer or 32/64-bit float samples, any channel count
// (mixed down to mono) and any sample rate. Anything else is refused with a reason.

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

} // namespace sw
