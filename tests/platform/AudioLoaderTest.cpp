// Sound files: WAV reading (the formats the sound tools and common editors write), the Ogg Opus check, and
// files that must be refused.
#include "platform/AudioLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace sw {
namespace {

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v)), Put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Copies exactly four characters and no terminator. Shorter names must be padded by the caller, as
// in "fmt " with its space.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A RIFF/WAVE file with a fmt chunk, an unrelated chunk of odd size, and the data chunk.
std::vector<std::uint8_t> Wav(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, const std::vector<std::uint8_t>& pcm,
                              std::uint32_t declaredData = 0) {
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0); // readers must not rely on it
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per sample frame. For 22050 Hz stereo at 16 bits these are
    // 88200 and 4.
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, bits);
    PutTag(b, "LIST");
    // The chunk says 3 bytes but takes up 4, since RIFF chunks are padded to an even length. A
    // reader that skips just 3 looks for the data chunk one byte too early.
    Put32(b, 3);
    b.insert(b.end(), {1, 2, 3, 0}); // padded to even
    PutTag(b, "data");
    // 0 stands for the real size. Any other value is written as it is, so a header can promise
    // more bytes than follow.
    Put32(b, declaredData ? declaredData : static_cast<std::uint32_t>(pcm.size()));
    b.insert(b.end(), pcm.begin(), pcm.end());
    return b;
}

// The cast to unsigned keeps the bits, so -32768 is stored as 00 80.
std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& s) {
    std::vector<std::uint8_t> b;
    for (auto v : s)
        Put16(b, static_cast<std::uint16_t>(v));
    return b;
}

TEST(AudioLoaderTest, ReadsTheCommonSampleFormatsAsMono16) {
    std::string error;
    // Stereo 16-bit mixes down to the mean of both channels.
    auto stereo = ParseWav(Wav(1, 2, 22050, 16, Pcm16({1000, 3000, -32768, -32768, 32767, -32767})), error);
    ASSERT_TRUE(stereo) << error;
    EXPECT_EQ(stereo->sampleRate, 22050);
    // The mean of 1000 and 3000 is 2000. Two samples of -32768 give -32767, because the output is
    // kept symmetric around zero. 32767 and -32767 cancel out.
    EXPECT_EQ(stereo->samples, (std::vector<std::int16_t>{2000, -32767, 0}));

    // 8-bit is unsigned around 128.
    auto u8 = ParseWav(Wav(1, 1, 8000, 8, {128, 255, 0}), error);
    ASSERT_TRUE(u8) << error;
    EXPECT_EQ(u8->samples[0], 0);
    // 255 is 127 steps above the middle out of 128, just short of full volume, so a lower bound is
    // checked and not an exact value.
    EXPECT_GT(u8->samples[1], 32000);
    EXPECT_EQ(u8->samples[2], -32767);

    // 32-bit float, with out-of-range and NaN samples kept harmless.
    std::vector<std::uint8_t> f;
    for (float v : {0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        std::uint32_t u;
        // Copies the bits of the float; reading it through a pointer of another type would be
        // undefined.
        std::memcpy(&u, &v, 4);
        Put32(f, u);
    }
    auto fl = ParseWav(Wav(3, 1, 48000, 32, f), error);
    ASSERT_TRUE(fl) << error;
    // Half of 32767 is 16383.5, rounded to 16384. 2.0 is held at the maximum, and NaN becomes
    // silence.
    EXPECT_EQ(fl->samples, (std::vector<std::int16_t>{16384, 32767, 0}));

    // 24-bit little-endian signed.
    auto s24 = ParseWav(Wav(1, 1, 44100, 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}), error);
    ASSERT_TRUE(s24) << error;
    // The bytes 00 00 80 are the lowest 24-bit value, and FF FF 7F the highest.
    EXPECT_EQ(s24->samples, (std::vector<std::int16_t>{-32767, 32767}));
}

TEST(AudioLoaderTest, TruncatedDataPlaysWhatIsThere) {
    std::string error;
    // The header promises 1000000 bytes and 6 follow. The reader has to stop at the end of the
    // file and keep the three samples.
    auto clip = ParseWav(Wav(1, 1, 44100, 16, Pcm16({1, 2, 3}), 1000000), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST(AudioLoaderTest, RefusesWhatIsNotAUsableWav) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> noData = Wav(1, 1, 44100, 16, {});
    // With no samples, the last 8 bytes are the data tag and its size. Cutting them leaves a file
    // that ends after the LIST chunk.
    noData.resize(noData.size() - 8); // drop the data chunk header
    std::vector<std::uint8_t> cutFmt = Wav(1, 1, 44100, 16, {});
    // The fmt body starts at byte 20, so 24 bytes keep the format and the channel count but lose
    // the sample rate and all after it.
    cutFmt.resize(24);
    // Each file has one thing wrong. The "not RIFF" one still has WAVE in its place, so the first
    // tag alone must be enough to refuse it.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"compressed", Wav(2, 1, 44100, 4, {1, 2, 3, 4})},
        {"12-bit", Wav(1, 1, 44100, 12, {1, 2, 3, 4})},
        {"no channels", Wav(1, 0, 44100, 16, {1, 2})},
        {"no data chunk", noData},
        {"cut inside fmt", cutFmt},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseWav(c.bytes, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(LoadWav("/nonexistent/click.wav", error));
    // The message has to name the file, or a log could not tell which sound is missing.
    EXPECT_NE(error.find("click.wav"), std::string::npos);
}

TEST(AudioLoaderTest, LoadsTheShippedSoundsAsOggOpus) {
    for (const char* name :
         {"button", "click", "coin", "coin_appear", "error", "scratch1", "scratch2", "scratch3", "win"}) {
        std::string error;
        const std::string path = std::string(SW_SOURCE_ASSETS_DIR) + "/sounds/" + name + ".opus";
        auto clip = LoadOpus(path, error);
        ASSERT_TRUE(clip) << name << ": " << error;
        // The clip keeps its path and the file's bytes still encoded; the next test feeds those
        // same bytes back to the format check.
        EXPECT_EQ(clip->path, path);
        EXPECT_GT(clip->bytes.size(), 500u) << name;
    }
}

TEST(AudioLoaderTest, OnlyOggOpusStreamsAreTakenAsOpus) {
    std::string error;
    const auto real = LoadOpus(std::string(SW_SOURCE_ASSETS_DIR) + "/sounds/click.opus", error);
    ASSERT_TRUE(real) << error;
    const std::vector<std::uint8_t>& good = real->bytes;
    EXPECT_TRUE(LooksLikeOggOpus(good));
    // Works on a fresh copy, so a case differs from the good file in a single byte.
    auto changed = [&](size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<std::uint8_t> vorbis = good; // the same page carrying a Vorbis header instead
    // An Ogg page header is 27 bytes long, and its last byte, at 26, counts the entries of the
    // segment table that follows. The first packet therefore starts at 27 + good[26], which is 28
    // with one segment. The 8 bytes written there replace the OpusHead mark.
    std::memcpy(vorbis.data() + 27 + good[26], "\x01vorbis\0", 8);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"a WAV", Wav(1, 1, 44100, 16, Pcm16({1, 2, 3}))},
        {"cut in the page header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
        {"cut before the packet", std::vector<std::uint8_t>(good.begin(), good.begin() + 27 + good[26] + 4)},
        {"another Ogg version", changed(4, 1)},
        {"not the stream's first page", changed(5, 0)},
        {"a segment table running past the end", changed(26, 255)},
        {"Ogg Vorbis", vorbis},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(LooksLikeOggOpus(c.bytes)) << c.what;

    EXPECT_FALSE(LoadOpus("/nonexistent/click.opus", error));
    EXPECT_NE(error.find("click.opus"), std::string::npos);
    // This file is no sound at all, so the message must speak of the format and not of a file that
    // can't be read.
    EXPECT_FALSE(LoadOpus(std::string(SW_SOURCE_ASSETS_DIR) + "/cover.png", error));
    EXPECT_NE(error.find("not an Ogg Opus file"), std::string::npos) << error;
}

} // namespace
} // namespace sw
