// A start on a machine without a sound device says so once in the log, not in a dozen lines of the
// sound library's own errors on stderr.
#include "GameProcess.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace sw::test {
namespace {

TEST(QuietStart, NoSoundDeviceWritesNothingOfTheSoundLibraryToStderr) {
    const std::string dir = TempDir("quiet"), runtime = TempDir("quiet-runtime");
    const std::string err = dir + "/stderr.txt";
    // The window on SDL's dummy video driver, no sound server in the runtime folder, SDL left to
    // choose its own audio driver: with no sound card it would probe ALSA.
    const std::string cmd =
        "printf '{\"op\":\"step\",\"frames\":2}\\n{\"op\":\"quit\"}\\n' | env -u SDL_AUDIODRIVER "
        "-u PULSE_SERVER SDL_VIDEODRIVER=dummy XDG_RUNTIME_DIR=" +
        runtime + " '" + SW_GAME_BINARY + "' --data-dir '" + dir +
        "/data' --script - --ads none --stats-url http://127.0.0.1:9/ --assets '" + SW_SOURCE_ASSETS_DIR +
        "' >/dev/null 2>'" + err + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadWholeFile(err).value_or("");
    EXPECT_EQ(text.find("ALSA"), std::string::npos) << text;
    EXPECT_EQ(text.find("cannot find card"), std::string::npos) << text;
}

} // namespace
} // namespace sw::test
