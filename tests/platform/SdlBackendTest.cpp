// The window backend on SDL's dummy video and audio drivers: mouse, touch and keys become the
// engine's pointer and key callbacks in device pixels, the window closes the app, screenshots have
// the device's size, and muting a player cuts off what it plays.
#ifdef SW_HAVE_SDL

#include "platform/sdl/SdlBackend.h"
#include "platform/AudioLoader.h"
#include "platform/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace sw {
namespace {

// Puts begin, move and end positions into one list, so a drag with one move leaves exactly three
// points in that order.
class DragLog : public Component, public DragHandler {
  public:
    std::vector<Vec2> points;
    void OnBeginDrag(Vec2 p) override { points.push_back(p); }
    void OnDrag(Vec2 p) override { points.push_back(p); }
    void OnEndDrag(Vec2 p) override { points.push_back(p); }
};

// Runs a real SdlBackend under an engine whose only element covers the whole screen, so a press at
// any place in the window lands on the drag recorder. Tests push SDL events, call Pump to carry
// them through backend and engine, and then look at what was recorded.
class SdlBackendTest : public ::testing::Test {
  protected:
    // SDL reads these variables when it starts its video and audio, so they must be set before the
    // first backend is created. The last argument makes them replace values already in the
    // environment.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        std::string error;
        // 1080 x 1920 at window scale 3: a 360 x 640 window.
        backend = SdlBackend::Create(screen, 3, std::string(SW_SOURCE_ASSETS_DIR) + "/fonts", error);
        ASSERT_TRUE(backend) << error;
        engine = std::make_unique<Engine>(*backend, screen, 1);
        Element& area = engine->Root().AddChild("area");
        area.Stretch();
        area.AddImage();
        drags = &area.AddComponent<DragLog>();
        engine->CreateComponents();
    }
    void TearDown() override {
        // The engine was built on a reference to the backend, so it has to go first.
        engine.reset();
        backend.reset();
    }
    // SDL copies the event into its queue, so passing a local one is fine.
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    // Motion and button events use different members of the SDL_Event union, so the type decides
    // which one is filled. A motion made here says that the left button is held, even when no
    // press was pushed before it.
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        }
        return e;
    }
    // SDL gives touch positions as fractions of the window from 0 to 1, not in pixels, with y
    // growing downwards.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    // Pumps the events and runs a frame so the engine delivers what was queued.
    bool Pump() {
        // The order matters: PumpEvents queues the input and RunFrame delivers it. The other way
        // round, events would reach the elements a frame late. The result turns false once the
        // window is asked to close.
        bool running = backend->PumpEvents(*engine);
        engine->RunFrame(1.0f / 60);
        return running;
    }

    ScreenInfo screen{1080, 1920, {0, 0, 1080, 1920}};
    std::unique_ptr<SdlBackend> backend;
    std::unique_ptr<Engine> engine;
    DragLog* drags = nullptr;
};

TEST_F(SdlBackendTest, WindowIsThePhoneScreenDividedByTheScale) {
    int w = 0, h = 0;
    SDL_GetWindowSize(backend->Window(), &w, &h);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    // Window y grows downwards and screen y upwards, so the window's top left is the screen's top
    // edge, 1920, and its bottom right has y 0. Both axes are multiplied by the scale of 3.
    EXPECT_EQ(backend->WindowToScreen(0, 0), (Vec2{0, 1920}));
    EXPECT_EQ(backend->WindowToScreen(360, 640), (Vec2{1080, 0}));
}

TEST_F(SdlBackendTest, MouseDragArrivesInScreenPixelsFromTheBottomLeft) {
    Push(Mouse(SDL_MOUSEMOTION, 5, 5)); // no button down: not a drag
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 600));
    ASSERT_TRUE(Pump());
    Push(Mouse(SDL_MOUSEMOTION, 150, 500));
    ASSERT_TRUE(Pump());
    Push(Mouse(SDL_MOUSEBUTTONUP, 200, 400));
    ASSERT_TRUE(Pump());
    ASSERT_EQ(drags->points.size(), 3u);
    // Window point (100, 600) becomes x = 100 * 3 = 300 and y = 1920 - 600 * 3 = 120. The drag
    // begins at the place of the press, not at the first move.
    EXPECT_EQ(drags->points[0], (Vec2{300, 120}));
    EXPECT_EQ(drags->points[1], (Vec2{450, 420}));
    EXPECT_EQ(drags->points[2], (Vec2{600, 720}));
}

TEST_F(SdlBackendTest, TheFirstFingerIsThePointerAndOthersAreIgnored) {
    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f)); // a second finger
    ASSERT_TRUE(Pump());
    Push(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f));
    Push(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.75f));
    ASSERT_TRUE(Pump());
    Push(Finger(SDL_FINGERUP, 7, 0.25f, 0.75f));
    ASSERT_TRUE(Pump());
    // Three points in all means that finger 8 added none, neither by its press nor by its move.
    ASSERT_EQ(drags->points.size(), 3u);
    EXPECT_EQ(drags->points[0], (Vec2{540, 960}));
    // (0.25, 0.75) is a quarter from the left and three quarters down: x = 0.25 * 1080 = 270 and y
    // = 1920 - 0.75 * 1920 = 480.
    EXPECT_EQ(drags->points[1], (Vec2{270, 480}));
    EXPECT_EQ(drags->points[2], (Vec2{270, 480}));
}

TEST_F(SdlBackendTest, KeysReachTheCallbackAndClosingQuits) {
    std::vector<std::pair<std::string, Key>> keys;
    backend->onKey = [&](const KeyInput& k) { keys.emplace_back(k.text, k.key); };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array. SDL_strlcpy keeps within its size and ends it
    // with a zero; the letter takes two bytes in UTF-8, so this also checks that text is not
    // handed on byte by byte.
    SDL_strlcpy(text.text.text, "ж", sizeof text.text.text);
    Push(text);
    for (SDL_Keycode k : {SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_a}) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = k;
        Push(key);
    }
    ASSERT_TRUE(Pump());
    backend->SetTitle("Puddle");
    EXPECT_STREQ(SDL_GetWindowTitle(backend->Window()), "Puddle");
    // The A key leaves no entry. Letters come as text input, and reporting the key press as well
    // would type them twice.
    EXPECT_EQ(keys, (std::vector<std::pair<std::string, Key>>{
                        {"ж", Key::None}, {"", Key::Backspace}, {"", Key::Escape}}));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(Pump());
}

TEST_F(SdlBackendTest, RendersAndTakesScreenshotsAtTheDeviceSize) {
    engine->Root().Find("area")->Image()->color = {1, 0, 0, 1};
    Pump();
    backend->Render(*engine);
    char pattern[] = "/tmp/sw-sdlwin-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/shot.png", error;
    ASSERT_TRUE(backend->Screenshot(*engine, path, error)) << error;
    auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    auto png = DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(png);
    // The picture has the size of the device, 1080 x 1920, and not that of the 360 x 640 window it
    // is shown in. The red centre pixel shows that the scene was really drawn into it.
    EXPECT_EQ(png->width(), 1080);
    EXPECT_EQ(png->height(), 1920);
    EXPECT_EQ(png->GetPixel(540, 960), (Color{1, 0, 0, 1}));
    // rmdir removes only an empty folder, so the picture has to be deleted first.
    std::remove(path.c_str());
    rmdir(pattern);
}

TEST_F(SdlBackendTest, OnlyWebAddressesAreOpened) {
    // Two of these have other schemes and one is empty. The last two contain https but are still
    // refused, one for the space inside it and one because something stands before the scheme.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "https://a b", "-https://x"})
        EXPECT_FALSE(backend->OpenUrl(bad)) << bad;
}

TEST(SdlAudioTest, MutingAPlayerStopsWhatItIsPlaying) {
    // This test does not use the fixture, so it cannot rely on its suite setup and picks the dummy
    // driver itself.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    if (!audio.IsOpen()) GTEST_SKIP() << "no dummy audio driver here";
    SoundClip clip{"scratch", std::make_shared<AudioData>()};
    // The clip gives only const access to its samples. The cast is allowed because the AudioData
    // was created non-const one line above. Two seconds are long enough for the clip to be still
    // playing when the counts are read.
    const_cast<AudioData&>(*clip.data).samples.assign(44100 * 2, 1000); // two seconds
    SoundClip empty{"missing", nullptr};
    audio.Play(clip, 1, 1);
    audio.Play(clip, 0.5f, 2);
    audio.Play(empty, 1, 1); // a clip that failed to load plays nothing
    EXPECT_EQ(audio.PlayingFor(1), 1);
    EXPECT_EQ(audio.PlayingFor(2), 1);
    audio.SetMuted(1, true);
    EXPECT_EQ(audio.PlayingFor(1), 0);
    EXPECT_EQ(audio.PlayingFor(2), 1);
    audio.Play(clip, 1, 1); // muted
    EXPECT_EQ(audio.PlayingFor(1), 0);
    audio.SetMuted(1, false);
    audio.Play(clip, 1, 1);
    // Exactly one: unmuting does not bring back the sound that was cut off or the one refused
    // while muted.
    EXPECT_EQ(audio.PlayingFor(1), 1);

    // The factor is 10^(dB / 20), so -6.0206 gives 0.5. At -80 it is 0.0001, which comes to 0 on
    // SDL_mixer's whole-number scale. Mix_MasterVolume(-1) only reads the volume.
    audio.SetMasterDb(-6.0206f); // half
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);
    audio.SetMasterDb(-80);
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
    audio.SetMasterDb(6); // no gain above unity
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
}

TEST(SdlAudioTest, TheShippedOpusSoundsDecodeAndPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    if (!audio.IsOpen()) GTEST_SKIP() << "no dummy audio driver here";
    // Mix_Init(0) loads nothing and returns the decoders already initialised, so this checks that
    // SdlAudio itself asked for Opus.
    EXPECT_TRUE(Mix_Init(0) & MIX_INIT_OPUS) << "Debian's SDL_mixer decodes Opus through libopusfile";
    // Each sound gets a player number of its own, 11 to 19, so its count cannot include a sound
    // started earlier in the loop.
    int player = 10;
    for (const char* name :
         {"button", "click", "coin", "coin_appear", "error", "scratch1", "scratch2", "scratch3", "win"}) {
        std::string error;
        auto file = LoadOpus(std::string(SW_SOURCE_ASSETS_DIR) + "/sounds/" + name + ".opus", error);
        ASSERT_TRUE(file) << error;
        // The decoded samples are left null and only the encoded file is given, so the sound can
        // play only if the audio code decodes it.
        SoundClip clip{name, nullptr, std::make_shared<EncodedAudio>(std::move(*file))};
        audio.Play(clip, 1, ++player);
        EXPECT_EQ(audio.PlayingFor(player), 1) << name;
    }
    // A decoding problem is reported as a note and not by Play, so any note left by the loop fails
    // the test with its own text.
    for (const std::string& note : audio.TakeNotes())
        ADD_FAILURE() << note;

    // A file that is not what it claims plays nothing, says so once, and is not decoded again.
    auto broken = std::make_shared<EncodedAudio>();
    broken->path = "sounds/broken.opus";
    broken->bytes.assign(600, 0x4F);
    SoundClip clip{"broken", nullptr, broken};
    audio.Play(clip, 1, 1);
    // The second play of the same clip must stay silent too and add no second note, which is why
    // one note is expected below for two calls.
    audio.Play(clip, 1, 1);
    EXPECT_EQ(audio.PlayingFor(1), 0);
    const auto notes = audio.TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("sound broken not decoded"), std::string::npos) << notes[0];
}

} // namespace
} // namespace sw

#endif // SW_HAVE_SDL
