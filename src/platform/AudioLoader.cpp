/*
 * Reads sound files into memory, either as decoded samples or as compressed bytes whose start has
 * been checked. A WAV is handled in two passes: the chunk walk notes the format and where the
 * samples lie, then each frame is averaged to one mono 16-bit value. Opus data is not decoded
 * here; its first page is inspected and the bytes are kept as they are. Every refusal returns
 * nullopt and puts a reason in the caller's error string, which success leaves untouched.
 */
#include "platform/AudioLoader.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sw {

namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters. The caller must have checked that four bytes are there.
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// One sample as -1..1.
double ReadSample(const std::uint8_t* p, std::uint16_t format, int bits) {
    // ParseWav lets only 32 or 64 bits through with the float format, so anything that is not 32
    // here is a double.
    if (format == kFormatFloat) {
        if (bits == 32) {
            float f;
            std::uint32_t u = Le32(p);
            std::memcpy(&f, &u, 4);
            // NaN or infinity becomes silence; a NaN would pass through the clamp and has no valid
            // integer rounding.
            return std::isfinite(f) ? f : 0.0;
        }
        std::uint64_t u = std::uint64_t(Le32(p)) | std::uint64_t(Le32(p + 4)) << 32;
        double d;
        std::memcpy(&d, &u, 8);
        return std::isfinite(d) ? d : 0.0;
    }
    switch (bits) {
    case 8:
        // 0 gives -1, 128 gives 0 and 255 gives about 0.992.
        return (static_cast<int>(p[0]) - 128) / 128.0; // 8-bit WAV is unsigned
    case 16:
        return static_cast<std::int16_t>(Le16(p)) / 32768.0;
    case 24: {
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
        std::int32_t v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                   std::uint32_t(p[2]) << 24) >>
                         8;
        return v / 8388608.0;
    }
    default:
        return static_cast<std::int32_t>(Le32(p)) / 2147483648.0;
    }
}

} // namespace

std::optional<AudioData> ParseWav(std::span<const std::uint8_t> bytes, std::string& error) {
    const std::uint8_t* d = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    bool haveFmt = false;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* pcm = nullptr;
    size_t pcmBytes = 0;
    size_t pos = 12;
    // Each pass needs a whole 8-byte chunk header, which also keeps the subtraction for avail from
    // wrapping below zero.
    while (pos + 8 <= n) {
        const std::uint8_t* chunk = d + pos;
        size_t size = Le32(chunk + 4);
        size_t avail = n - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > avail) {
                error = "broken fmt chunk";
                return std::nullopt;
            }
            format = Le16(chunk + 8);
            channels = Le16(chunk + 10);
            rate = Le32(chunk + 12);
            bits = Le16(chunk + 22);
            // The first two bytes of the GUID hold the real format code. A shorter chunk keeps
            // 0xFFFE and is refused below as unsupported.
            if (format == kFormatExtensible && size >= 40) format = Le16(chunk + 8 + 24); // sub-format GUID
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Only the position is noted, so a data chunk may come before the fmt chunk. If there
            // are several, the last one is used.
            pcm = chunk + 8;
            pcmBytes = std::min(size, avail); // a truncated file still plays what it holds
        }
        if (size > avail) break;
        // A chunk of 5 bytes advances by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1); // chunks are padded to even sizes
    }
    if (!haveFmt) {
        error = "no fmt chunk";
        return std::nullopt;
    }
    if (!pcm) {
        error = "no data chunk";
        return std::nullopt;
    }
    bool intOk = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    bool floatOk = format == kFormatFloat && (bits == 32 || bits == 64);
    if (!intOk && !floatOk) {
        error = "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bit";
        return std::nullopt;
    }
    if (channels < 1 || channels > 16 || rate < 1000 || rate > 384000) {
        error = "unsupported channel count or sample rate";
        return std::nullopt;
    }
    // At least 1 after the checks above, so the division is defined. For 16-bit stereo it is 4,
    // and 10 bytes of data give 2 frames with the odd 2 bytes dropped. A clip beyond kMaxWavFrames
    // is cut there, not refused.
    const size_t frameBytes = size_t(bits / 8) * channels;
    size_t frames = std::min<size_t>(pcmBytes / frameBytes, kMaxWavFrames);
    AudioData out;
    out.sampleRate = static_cast<int>(rate);
    out.samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        const std::uint8_t* p = pcm + f * frameBytes;
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += ReadSample(p + size_t(c) * (bits / 8), format, bits);
        // Float samples may lie outside -1..1, so the average is clamped before scaling. The
        // factor 32767 keeps +1.0 within 16 bits, where 32768 would not fit.
        double v = std::clamp(sum / channels, -1.0, 1.0);
        out.samples[f] = static_cast<std::int16_t>(std::lrint(v * 32767.0));
    }
    return out;
}

std::optional<AudioData> LoadWav(const std::string& path, std::string& error) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return ParseWav(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), error);
}

bool LooksLikeOggOpus(std::span<const std::uint8_t> bytes) {
    // An Ogg page: "OggS", version 0, flags with "first page of the stream", 20 more header bytes,
    // then the segment count and table; the first packet follows the table.
    constexpr size_t kPageHeader = 27;
    if (bytes.size() < kPageHeader || std::memcmp(bytes.data(), "OggS", 4) != 0 || bytes[4] != 0 ||
        !(bytes[5] & 0x02))
        return false;
    // The table has one byte per segment, counted in byte 26. With one segment the packet starts
    // at 28, and at least 36 bytes are needed.
    const size_t packet = kPageHeader + bytes[26];
    return bytes.size() >= packet + 8 && std::memcmp(bytes.data() + packet, "OpusHead", 8) == 0;
}

std::optional<EncodedAudio> LoadOpus(const std::string& path, std::string& error) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    if (bytes->size() > kMaxEncodedSoundBytes) {
        error = path + " is larger than a sound effect may be";
        return std::nullopt;
    }
    EncodedAudio out;
    out.path = path;
    out.bytes.assign(bytes->begin(), bytes->end());
    if (!LooksLikeOggOpus(out.bytes)) {
        error = path + " is not an Ogg Opus file";
        return std::nullopt;
    }
    return out;
}

} // namespace sw
