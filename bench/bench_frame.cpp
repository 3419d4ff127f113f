// One frame of the level screen through the offscreen (software) renderer at 1080 x 1920: the
// engine's frame plus drawing, while a finger stroke makes 20 dabs per frame on the 512 x 512
// cover, and with nothing changing (the idle frame). A full repaint of the same screen is measured
// too, as the cost the retained renderer avoids, and the draw list's build alone. Reports the median
// frame time.

#include <benchmark/benchmark.h>

#include "BenchCover.h"
#include "platform/DrawList.h"
#include "platform/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlOffscreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace sw;
using namespace sw::bench;

std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture> t, const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = std::move(t);
    return s;
}

// A picture stand-in: colourful and detailed, so the copy is not trivially uniform.
std::shared_ptr<Texture> Picture() {
    auto t = std::make_shared<Texture>(512, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float d = std::hypot(x - 256.0f, y - 256.0f) / 256.0f;
            t->SetPixel(x, y, {0.9f - 0.5f * d, 0.4f + 0.3f * std::sin(x * 0.05f), 0.3f + 0.5f * d, 1});
        }
    t->Apply();
    return t;
}

Element& Box(Element& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    Element& e = parent.AddChild(name);
    e.anchorMin = e.anchorMax = anchor;
    e.anchoredPosition = pos;
    e.sizeDelta = size;
    return e;
}

Element& Card(Element& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Color c, float radius) {
    Element& e = Box(parent, name, anchor, pos, size);
    auto& img = e.AddImage();
    img.color = c;
    img.style = ImageStyle::Rounded;
    img.cornerRadius = radius;
    return e;
}

void Label(Element& parent, const std::string& text, float size, Color c) {
    Element& l = parent.AddChild("label");
    l.Stretch();
    auto& t = l.AddText();
    t.text = text;
    t.fontSize = size;
    t.color = c;
}

// The level screen's shapes as the game builds them: gradient background, top bar with the pack
// picture and coin counter, the picture card with the picture and the cover at scale 2, the ink
// bar with five coins, the answer row and twelve letter tiles with the hint column.
struct LevelScreen {
    LevelScreen() : engine(backend, ScreenInfo{1080, 1920, {0, 0, 1080, 1920}}, 1), offscreen(kFonts) {
        Element& root = engine.Root();
        const Color ink{0.13f, 0.13f, 0.24f, 1}, gold{1.0f, 0.77f, 0.18f, 1}, glass{1, 1, 1, 0.14f};
        Element& bg = root.AddChild("background");
        bg.Stretch();
        bg.AddImage().color = {0.16f, 0.11f, 0.42f, 1};
        bg.Image()->gradientTop = {0.09f, 0.20f, 0.52f, 1};

        Label(Card(root, "menuButton", {0, 1}, {70, -70}, {110, 110}, glass, 30), "<", 60, {1, 1, 1, 1});
        Element& packBar = Card(root, "packBar", {0.5f, 1}, {0, -70}, {400, 100}, glass, 50);
        Box(packBar, "packImage", {0, 0.5f}, {50, 0}, {84, 84}).AddImage().sprite =
            SpriteOf(Picture(), "pack");
        Element& coins = Card(root, "coins", {1, 1}, {-160, -70}, {260, 100}, glass, 50);
        Box(coins, "coin", {0, 0.5f}, {50, 0}, {70, 70}).AddImage().style = ImageStyle::Circle;
        coins.Find("coin")->Image()->color = gold;
        Label(coins, "30", 50, {1, 1, 1, 1});
        Label(Box(root, "levelText", {0.5f, 1}, {0, -190}, {300, 60}), "1/10", 40, {0.8f, 0.8f, 0.9f, 1});

        Element& card = Card(root, "pictureCard", {0.5f, 1}, {0, -680}, {624, 624}, {1, 1, 1, 1}, 34);
        Box(card, "picture", {0.5f, 0.5f}, {0, 0}, {600, 600}).AddImage().sprite =
            SpriteOf(Picture(), "picture");
        cover = std::make_shared<Texture>(LoadCover());
        cover->Apply();
        Element& coverEl = Box(card, "cover", {0.5f, 0.5f}, {0, 0}, {300, 300});
        coverEl.localScale = {2, 2, 1};
        coverEl.AddImage().sprite = SpriteOf(cover, "cover");

        Element& inkBar = Card(root, "inkBar", {0.5f, 0.5f}, {0, -420}, {600, 30}, gold, 15);
        inkBar.Image()->fillMethod = FillMethod::Horizontal;
        inkBar.Image()->fillAmount = 0.8f;
        for (int i = 0; i < 5; ++i) {
            Element& c = Box(inkBar, "indicator", {0.2f * i + 0.1f, 0.5f}, {0, 0}, {56, 56});
            c.AddImage().style = ImageStyle::Circle;
            c.Image()->color = gold;
        }
        for (int i = 0; i < 5; ++i)
            Card(root, "slot", {0.5f, 0.5f}, {-240.0f + 120 * i, -520}, {100, 100}, glass, 20);
        const char* letters[] = {"G", "D", "J", "X", "O", "M", "A", "O", "Q", "C", "T", "E"};
        for (int i = 0; i < 12; ++i) {
            Element& tile =
                Card(root, "letter", {0.5f, 0.5f}, {-300.0f + 100 * (i % 6), -660.0f - 110 * (i / 6)},
                     {96, 96}, {1, 1, 1, 1}, 22);
            Label(tile, letters[i], 64, ink);
        }
        Label(Card(root, "hint1", {0.5f, 0.5f}, {320, -660}, {96, 96}, gold, 22), "A", 60, ink);
        Label(Card(root, "hint2", {0.5f, 0.5f}, {320, -770}, {96, 96}, {0.45f, 0.30f, 0.85f, 1}, 22), "ABC",
              36, {1, 1, 1, 1});
        engine.CreateComponents();
        Frame(); // the first paint: uploads, text, the full screen
    }

    // One frame: the engine's (clock, input, routines, layout, end of frame), then drawing.
    void Frame() {
        engine.RunFrame(1.0f / 60);
        std::string error;
        if (!offscreen.Render(engine, error)) throw std::runtime_error(error);
    }

    // 20 dabs of the soft brush along a stroke that sweeps the cover back and forth, then the
    // texture's upload step as the cover does it once per frame.
    void Dabs() {
        for (int i = 0; i < 20; ++i) {
            strokeX += dirX * 4;
            if (strokeX < 40 || strokeX > 472) dirX = -dirX, strokeY = strokeY > 420 ? 60 : strokeY + 48;
            const int x0 = static_cast<int>(strokeX) - kBrushSide / 2,
                      y0 = static_cast<int>(strokeY) - kBrushSide / 2;
            for (int by = 0; by < kBrushSide; ++by)
                for (int bx = 0; bx < kBrushSide; ++bx)
                    cover->ScaleAlpha(x0 + bx, y0 + by,
                                      1.0f - 0.35f * brush[static_cast<size_t>(by) * kBrushSide + bx]);
        }
        cover->Apply();
    }

    static inline const std::string kFonts = std::string(SW_SOURCE_ASSETS_DIR) + "/fonts";
    HeadlessBackend backend;
    Engine engine;
    SdlOffscreen offscreen;
    std::shared_ptr<Texture> cover;
    std::vector<float> brush = SoftBrush();
    float strokeX = 60, strokeY = 60, dirX = 1;
};

template <class F> void Measure(benchmark::State& state, F frame) {
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    }
}

void BM_FrameStroke(benchmark::State& state) {
    LevelScreen s;
    Measure(state, [&] {
        s.Dabs();
        s.Frame();
    });
    state.counters["painted_px"] =
        s.offscreen.Renderer()->LastFrame().damage.w * s.offscreen.Renderer()->LastFrame().damage.h;
}
BENCHMARK(BM_FrameStroke)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_FrameIdle(benchmark::State& state) {
    LevelScreen s;
    Measure(state, [&] { s.Frame(); });
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMillisecond)->MinTime(1);

// Reference: the same frame when everything is painted again (what a non-retained software
// target would cost; a window's GPU renderer paints everything too, on the GPU).
void BM_FrameStrokeFullRepaint(benchmark::State& state) {
    LevelScreen s;
    Measure(state, [&] {
        s.Dabs();
        s.offscreen.Invalidate();
        s.Frame();
    });
}
BENCHMARK(BM_FrameStrokeFullRepaint)->Unit(benchmark::kMillisecond)->MinTime(1);

// Building the draw list alone (what every renderer replays), text blocks from a stand-in so no
// text is rasterised: the list's share of the idle frame.
void BM_DrawListBuild(benchmark::State& state) {
    LevelScreen s;
    int token = 0;
    const TextBlocks text = [&](const TextRequest&) { return TextBlock{&token, 40, 20}; };
    DrawList list;
    Measure(state, [&] { list.Build(s.engine, DrawTarget{1080, 1920, true}, text); });
    state.counters["operations"] = static_cast<double>(list.Ops().size());
}
BENCHMARK(BM_DrawListBuild)->Unit(benchmark::kMillisecond)->MinTime(1);

// The dabs alone, to tell the cover's share from the frame's.
void BM_DabsOnly(benchmark::State& state) {
    LevelScreen s;
    Measure(state, [&] { s.Dabs(); });
}
BENCHMARK(BM_DabsOnly)->Unit(benchmark::kMillisecond)->MinTime(1);

} // namespace

BENCHMARK_MAIN();
