// The scratch-off cover: touch mapping, dabs and ink, strokes, the ink display,
// level start / next / end, and what a stroke end stores.

#include "CoverScene.h"
#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "state/PrefKeys.h"
#include "state/SaveCodec.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdlib.h>
#include <thread>

namespace sw {
namespace {

using test::CoverScene;
using test::CoverSceneConfig;

class ClearImageTest : public test::EngineFixture {
  protected:
    ClearImageTest() : EngineFixture(ScreenInfo{1080, 1920, {0, 0, 1080, 1920}}) {}

    CoverScene& Build(CoverSceneConfig config = {}) {
        scene = std::make_unique<CoverScene>(engine, config);
        Start();
        return *scene;
    }
    ClearImage& Clear() { return *scene->clear; }
    Texture& Cover() { return *scene->clear->texture; }

    // One stroke through the handlers: begin, moves, end (no frame in between).
    void Stroke(std::vector<Vec2> cover) {
        Clear().OnBeginDrag(scene->ScreenAt(cover[0].x, cover[0].y));
        for (size_t i = 1; i < cover.size(); ++i)
            Clear().OnDrag(scene->ScreenAt(cover[i].x, cover[i].y));
        Clear().OnEndDrag(scene->ScreenAt(cover.back().x, cover.back().y));
    }
    void DabAtPixel(int px, int py) {
        Vec2 s = scene->ScreenAtPixel(px, py);
        Clear().OnBeginDrag(s);
        Clear().OnEndDrag(s);
    }

    std::unique_ptr<CoverScene> scene;
};

TEST_F(ClearImageTest, TouchesMapOntoTheShownCoverAndClampToItsEdges) {
    Build();
    Clear().StartLevel(scene->pack);
    EXPECT_EQ(SetCanvasBounds::Instance->scale, 1);
    EXPECT_FLOAT_EQ(Clear().ImgSize(), 320.0f / 1280 * 10);
    const Rect r = engine.ScreenRect(*scene->cover);
    struct Case {
        Vec2 screen, cover;
    };
    const Case cases[] = {
        {{r.x, r.y}, {0, 0}},
        {{r.XMax(), r.YMax()}, {1, 1}},
        {{r.x + r.width / 2, r.y + r.height / 2}, {0.5f, 0.5f}},
        {{r.x + r.width / 4, r.y + r.height * 0.75f}, {0.25f, 0.75f}},
        {{r.x - 300, r.YMax() + 300}, {0, 1}}, // beyond the cover: its nearest edge
        {{r.XMax() + 1, r.y - 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        Vec2 p = Clear().PosOnImage(c.screen);
        EXPECT_NEAR(p.x, c.cover.x, 1e-4f) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(p.y, c.cover.y, 1e-4f) << c.screen.x << "," << c.screen.y;
    }
}

class ClearImageTallScreenTest : public test::EngineFixture {
  protected:
    ClearImageTallScreenTest() : EngineFixture(ScreenInfo{1080, 2340, {0, 0, 1080, 2250}}) {}
};

TEST_F(ClearImageTallScreenTest, CanvasThatMatchesWidthMapsTheSameWay) {
    CoverScene scene(engine, CoverSceneConfig{});
    Start();
    scene.clear->StartLevel(scene.pack);
    EXPECT_EQ(SetCanvasBounds::Instance->scale, 0);
    EXPECT_NEAR(scene.clear->ImgSize(), (320.0f / 720) * 10 / 2340 * 1080, 1e-5f);
    const Rect r = engine.ScreenRect(*scene.cover);
    Vec2 lo = scene.clear->PosOnImage({r.x + 0.5f, r.y + 0.5f});
    Vec2 hi = scene.clear->PosOnImage({r.XMax() - 0.5f, r.YMax() - 0.5f});
    EXPECT_NEAR(lo.x, 0, 1e-3f);
    EXPECT_NEAR(lo.y, 0, 1e-3f);
    EXPECT_NEAR(hi.x, 1, 1e-3f);
    EXPECT_NEAR(hi.y, 1, 1e-3f);
}

TEST_F(ClearImageTest, InkClearsExactlyAQuarterOfAnOpaqueCover) {
    Build();
    Clear().StartLevel(scene->pack);
    EXPECT_FLOAT_EQ(Clear().EraserMaxLife(), 64 * 64 * 0.25f);
    // Hard 8 x 8 dabs side by side: each costs 64 of the 1024.
    for (int by = 0; by < 64 && Clear().EraserCurLife() > 0; by += 8)
        for (int bx = 0; bx < 64 && Clear().EraserCurLife() > 0; bx += 8)
            DabAtPixel(bx + 4, by + 4);
    EXPECT_EQ(Clear().EraserCurLife(), 0);
    EXPECT_EQ(scene->ClearedPixels(), 64 * 64 / 4);
    // No ink: a new stroke erases nothing.
    DabAtPixel(40, 40);
    EXPECT_EQ(scene->ClearedPixels(), 64 * 64 / 4);
}

TEST_F(ClearImageTest, TheLastDabIsCompletedAndThenNothingMore) {
    Build(test::WithBrush(test::SolidTexture(9, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);
    // 9 x 9 dabs cost 81: twelve leave 52, and the thirteenth is completed in full.
    int dabs = 0;
    for (int by = 0; by + 9 <= 64 && Clear().EraserCurLife() > 0; by += 9)
        for (int bx = 0; bx + 9 <= 64 && Clear().EraserCurLife() > 0; bx += 9, ++dabs) {
            if (dabs == 12) {
                EXPECT_FLOAT_EQ(Clear().EraserCurLife(), 1024 - 12 * 81);
            }
            DabAtPixel(bx + 4, by + 4);
        }
    EXPECT_EQ(dabs, 13);
    EXPECT_EQ(Clear().EraserCurLife(), 0);
    EXPECT_EQ(scene->ClearedPixels(), 13 * 81);

    // A move far across the cover makes no dab and uploads nothing.
    const uint64_t version = Cover().Version();
    Clear().OnBeginDrag(scene->ScreenAt(0.1f, 0.9f));
    Clear().OnDrag(scene->ScreenAt(0.9f, 0.9f));
    EXPECT_EQ(Cover().Version(), version);
    EXPECT_EQ(scene->ClearedPixels(), 13 * 81);
}

TEST_F(ClearImageTest, RubbingClearedPixelsCostsNothingAndSoftDabsMultiply) {
    Build(test::WithBrush(test::RoundBrush(16, true)));
    Clear().StartLevel(scene->pack);
    DabAtPixel(32, 32);
    const float afterOne = Clear().EraserCurLife();
    EXPECT_LT(afterOne, Clear().EraserMaxLife());
    const float alphaOnce = Cover().GetPixel(32 + 3, 32).a;

    // The same spot again: the soft brush keeps a * (1 - m)^2 and costs what it removes.
    DabAtPixel(32, 32);
    const float alphaTwice = Cover().GetPixel(32 + 3, 32).a;
    EXPECT_NEAR(alphaTwice, alphaOnce * alphaOnce, 2.0f / 255); // a = 1 - m after one dab
    EXPECT_LT(Clear().EraserCurLife(), afterOne);

    // A hard brush over pixels already clear: free.
    Build(test::WithBrush(test::SolidTexture(8, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);
    DabAtPixel(20, 20);
    const float ink = Clear().EraserCurLife();
    DabAtPixel(20, 20);
    EXPECT_EQ(Clear().EraserCurLife(), ink);
}

TEST_F(ClearImageTest, InkSpentIsTheAlphaRemovedEvenOverEdgesAndCorners) {
    Build(test::WithBrush(test::RoundBrush(20, true)));
    Clear().StartLevel(scene->pack);
    const std::vector<uint8_t> before(Cover().Data(), Cover().Data() + Cover().ByteSize());
    const Vec2 spots[] = {{0, 0},    {1, 0},    {0, 1},    {1, 1},        {0.5f, 0},
                          {0, 0.5f}, {1, 0.5f}, {0.5f, 1}, {0.02f, 0.97f}};
    for (Vec2 s : spots)
        Stroke({s});
    double removed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (i % 4 == 3)
            removed += (before[i] - Cover().Data()[i]) / 255.0;
        else
            EXPECT_EQ(before[i], Cover().Data()[i]) << "colour changed at byte " << i;
    }
    const double spent = Clear().EraserMaxLife() - Clear().EraserCurLife();
    // Each pixel's 8-bit store rounds by at most half a step.
    EXPECT_NEAR(spent, removed, 0.5 / 255 * 20 * 20 * 9);
    EXPECT_EQ(Cover().GetPixel(0, 0).a, 0);
    EXPECT_EQ(Cover().GetPixel(63, 63).a, 0);
    EXPECT_GT(Cover().GetPixel(32, 32).a, 0.99f);
}

TEST_F(ClearImageTest, CoverLargerThanItsTextureSizeSettingStaysInside) {
    // A scene whose textureSize overstates the cover must still never address outside it.
    Build(test::WithBrush(test::RoundBrush(20, false)));
    Clear().textureSize = 4096;
    Clear().StartLevel(scene->pack);
    for (Vec2 s : {Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{0, 1}})
        Stroke({s});
    EXPECT_EQ(Cover().GetPixel(63, 63).a, 0);
}

TEST_F(ClearImageTest, StrokeInterpolationStepsFromTheDragStart) {
    Build(test::WithBrush(test::SolidTexture(2, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);
    const uint64_t v0 = Cover().Version();
    // 0.5 -> 0.8 along x with steps of 0.05: six interpolated dabs after the first.
    Clear().OnBeginDrag(scene->ScreenAt(0.5f, 0.5f));
    Clear().OnDrag(scene->ScreenAt(0.8f, 0.5f));
    EXPECT_EQ(Cover().Version() - v0, 1 + 5u);
    EXPECT_NEAR(Clear().EraserPos().x, 0.75f, 1e-4f);
    EXPECT_NEAR(Clear().EraserPos().y, 0.5f, 1e-4f);
    Clear().OnEndDrag(scene->ScreenAt(0.8f, 0.5f));
}

TEST_F(ClearImageTest, EraserPosIsKeptAcrossStrokes) {
    Build(test::WithBrush(test::SolidTexture(2, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);

    // Before any interpolated dab eraserPos is (0, 0): a first move within one
    // step of it makes no dab, however far it is from where the drag began.
    uint64_t v = Cover().Version();
    Clear().OnBeginDrag(scene->ScreenAt(0.6f, 0.6f));
    Clear().OnDrag(scene->ScreenAt(0.03f, 0.03f));
    EXPECT_EQ(Cover().Version() - v, 1u) << "only the begin dab";
    Clear().OnEndDrag(scene->ScreenAt(0.03f, 0.03f));

    // A stroke that ends its interpolation at (0.25, 0.2).
    Clear().OnBeginDrag(scene->ScreenAt(0.1f, 0.2f));
    Clear().OnDrag(scene->ScreenAt(0.28f, 0.2f));
    Clear().OnEndDrag(scene->ScreenAt(0.28f, 0.2f));
    ASSERT_NEAR(Clear().EraserPos().x, 0.25f, 1e-4f);

    // The next stroke begins far away; its first move lies within one step
    // of (0.25, 0.2) and so makes no interpolated dab.
    v = Cover().Version();
    Clear().OnBeginDrag(scene->ScreenAt(0.8f, 0.8f));
    Clear().OnDrag(scene->ScreenAt(0.27f, 0.22f));
    EXPECT_EQ(Cover().Version() - v, 1u);
    EXPECT_NEAR(Clear().EraserPos().x, 0.25f, 1e-4f);

    // Once the finger is farther than one step from that point, the steps
    // start from where this drag began (0.8, 0.8), towards the finger, and
    // go on while the latest one is farther than a step from the finger.
    Clear().OnDrag(scene->ScreenAt(0.8f, 0.2f));
    EXPECT_EQ(Cover().Version() - v, 1 + 11u); // 0.75, 0.70, ..., 0.25
    EXPECT_NEAR(Clear().EraserPos().x, 0.8f, 1e-4f);
    EXPECT_NEAR(Clear().EraserPos().y, 0.25f, 1e-4f);
    EXPECT_EQ(Cover().GetPixel(Nearest(0.8f * 63), Nearest(0.75f * 63)).a, 0);
    EXPECT_EQ(Cover().GetPixel(Nearest(0.8f * 63), Nearest(0.22f * 63)).a, 1) << "short of the finger";
    Clear().OnEndDrag(scene->ScreenAt(0.8f, 0.2f));
}

TEST_F(ClearImageTest, IndicatorsFollowTheInkFraction) {
    Build();
    struct Case {
        float ink;
        int lit;
    };
    // Indicator i goes out once the fraction falls to i / 5 or below.
    for (const Case& c : {Case{1, 5}, Case{0.4f, 2}, Case{0.2f, 1}, Case{0.21f, 2}, Case{0, 0}}) {
        engine.Prefs().SetFloat("eraser3", c.ink);
        Clear().StartLevel(scene->pack);
        EXPECT_FLOAT_EQ(scene->inkBar->Image()->fillAmount, c.ink);
        for (int i = 0; i < 5; ++i) {
            Animator& coin = *scene->coins[static_cast<size_t>(i)];
            const bool lit = i < c.lit;
            EXPECT_EQ(coin.IsSet("show"), lit) << c.ink << " coin " << i;
            EXPECT_EQ(coin.IsSet("hideFast"), !lit)
                << "level start hides at once; " << c.ink << " coin " << i;
            EXPECT_FALSE(coin.IsSet("hide"));
        }
        Step(); // the machines take the triggers
    }
}

TEST_F(ClearImageTest, ScratchingHidesIndicatorsWithTheirAnimation) {
    Build(test::WithBrush(test::SolidTexture(32, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);
    Step();
    // One 32 x 32 dab spends exactly the whole quarter.
    DabAtPixel(16, 16);
    EXPECT_EQ(Clear().InkFraction(), 0);
    for (Animator* coin : scene->coins) {
        EXPECT_TRUE(coin->IsSet("hide"));
        EXPECT_FALSE(coin->IsSet("hideFast"));
        EXPECT_FALSE(coin->IsSet("show"));
    }
    Step();
    EXPECT_EQ(scene->coins[0]->CurrentState(), "hidden");
}

TEST_F(ClearImageTest, ScratchSoundsKeepTheirIntervalAndStopWithTheStroke) {
    Build(test::WithBrush(test::SolidTexture(1, {1, 1, 1, 1})));
    Clear().StartLevel(scene->pack);
    Step(10, 0.05f); // game time 0.5 s: the first dab finds more than an interval gathered
    Clear().OnBeginDrag(scene->ScreenAt(0.1f, 0.1f));
    EXPECT_EQ(Played().size(), 1u);
    // Many dabs in one frame add no time.
    Clear().OnDrag(scene->ScreenAt(0.9f, 0.1f));
    EXPECT_EQ(Played().size(), 1u);
    // 0.05 s per frame, one dab per frame: a sound every second frame.
    for (int i = 0; i < 6; ++i) {
        Step(1, 0.05f);
        Clear().OnDrag(scene->ScreenAt(0.9f, 0.1f + 0.06f * (i + 1)));
    }
    EXPECT_EQ(Played().size(), 4u);
    for (const PlayedSound& p : engine.Sound().Played()) {
        EXPECT_FALSE(p.muted);
        EXPECT_TRUE(p.clip == "scratch1" || p.clip == "scratch2");
    }
    Clear().OnEndDrag(scene->ScreenAt(0.9f, 0.5f));
    Step(4, 0.05f);
    Clear().OnBeginDrag(scene->ScreenAt(0.1f, 0.9f));
    EXPECT_FALSE(engine.Sound().Played().back().muted) << "a new stroke unmutes";
}

TEST_F(ClearImageTest, StrokeEndStoresInkAndCoverInTheSheetEntry) {
    Build();
    Clear().StartLevel(scene->pack);
    Stroke({{0.3f, 0.3f}, {0.6f, 0.4f}});
    const float ink = Clear().InkFraction();
    EXPECT_LT(ink, 1);
    EXPECT_EQ(engine.Prefs().GetFloat("eraser3"), ink);
    const sheetsSave& sheet = *scene->save->save.SheetFor(3);
    ASSERT_TRUE(sheet.HasSavedCover());
    Texture decoded(64, 64);
    ASSERT_TRUE(DecodePngInto(sheet.bytes, decoded));
    // Colour under fully cleared pixels may be dropped by the encoder; alpha and visible colour round-trip.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Color a = Cover().GetPixel(x, y), b = decoded.GetPixel(x, y);
            ASSERT_EQ(a.a, b.a) << x << "," << y;
            if (a.a > 0) {
                ASSERT_EQ(a.r, b.r) << x << "," << y;
            }
        }
    // Other packs' entries are untouched.
    EXPECT_FALSE(scene->save->save.SheetFor(1)->HasSavedCover());
}

TEST_F(ClearImageTest, DragOnOneSpotErasesOneDabThroughTheInputPath) {
    Build();
    Clear().StartLevel(scene->pack);
    Vec2 s = scene->ScreenAtPixel(30, 30);
    engine.QueuePointer({PointerPhase::Down, s});
    engine.QueuePointer({PointerPhase::Up, s});
    Step();
    EXPECT_EQ(scene->ClearedPixels(), 64);
    EXPECT_EQ(Cover().GetPixel(30, 30).a, 0);
    EXPECT_TRUE(scene->save->save.SheetFor(3)->HasSavedCover());
    EXPECT_FLOAT_EQ(engine.Prefs().GetFloat("eraser3"), 1 - 64.0f / 1024);
}

TEST_F(ClearImageTest, StartLevelRestoresThePacksCoverAndInk) {
    Build();
    Clear().StartLevel(scene->pack);
    DabAtPixel(10, 10);
    const std::vector<uint8_t> scratched(Cover().Data(), Cover().Data() + Cover().ByteSize());

    // Another pack: pristine cover and full ink.
    scene->SetPack(101);
    Clear().StartLevel(scene->pack);
    EXPECT_EQ(Clear().CurPack(), 101);
    EXPECT_EQ(Clear().InkFraction(), 1);
    EXPECT_EQ(scene->ClearedPixels(), 0);

    scene->SetPack(3);
    Clear().StartLevel(scene->pack);
    EXPECT_FLOAT_EQ(Clear().InkFraction(), 1 - 64.0f / 1024);
    EXPECT_EQ(scene->ClearedPixels(), 64);
    EXPECT_EQ(Cover().GetPixel(10, 10).a, 0);
}

TEST_F(ClearImageTest, UnreadableSavedCoverMeansThePristineOneAndOneLogLine) {
    Build();
    sheetsSave& sheet = *scene->save->save.SheetFor(3);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    Texture other(32, 32);
    const Case cases[] = {
        {"garbage", std::vector<uint8_t>(40, 7)},
        {"wrong size", EncodePng(other)},
    };
    for (const Case& c : cases) {
        DabAtPixel(5, 5); // a scratched cover that the failed decode must not leave behind
        sheet.bytes = c.bytes;
        const size_t before = LogLines().size();
        Clear().StartLevel(scene->pack);
        EXPECT_EQ(scene->ClearedPixels(), 0) << c.what;
        EXPECT_EQ(LogLines().size(), before + 1) << c.what;
    }
}

TEST_F(ClearImageTest, EndLevelReturnsTheInkAndStopsDrags) {
    Build();
    Clear().StartLevel(scene->pack);
    DabAtPixel(10, 10);
    scene->save->save.SheetFor(3)->hint1Count = 2;
    scene->save->save.SheetFor(3)->language = 4;
    engine.Prefs().DeleteKey("eraser3"); // the level end deletes the key before calling
    EXPECT_FLOAT_EQ(Clear().EndLevel(), 1 - 64.0f / 1024);
    const sheetsSave& sheet = *scene->save->save.SheetFor(3);
    EXPECT_EQ(sheet.bytes, std::vector<uint8_t>{0});
    EXPECT_EQ(sheet.hint1Count, 0);
    EXPECT_EQ(sheet.language, 4);

    // A drag now changes nothing: no dab, no ink, no key, no save.
    const uint64_t version = Cover().Version();
    Stroke({{0.5f, 0.5f}, {0.9f, 0.9f}});
    EXPECT_EQ(Cover().Version(), version);
    EXPECT_FALSE(engine.Prefs().HasKey("eraser3"));
    EXPECT_FALSE(sheet.HasSavedCover());
    EXPECT_FALSE(Clear().CanClear());

    // The next level: fresh cover, full ink, scratching again.
    Clear().NextLevel();
    EXPECT_TRUE(Clear().CanClear());
    EXPECT_EQ(Clear().InkFraction(), 1);
    EXPECT_EQ(scene->ClearedPixels(), 0);
    EXPECT_EQ(scene->cover->Image()->color.a, 1);
    DabAtPixel(40, 40);
    EXPECT_EQ(scene->ClearedPixels(), 64);
}

} // namespace
} // namespace sw

namespace sw {
namespace {

namespace fs = std::filesystem;

// The game's setting: the stroke end's PNG is made off the main thread and
// stored when it is ready.
class ClearImageBackgroundTest : public test::EngineFixture {
  protected:
    ClearImageBackgroundTest() : EngineFixture(ScreenInfo{1080, 1920, {0, 0, 1080, 1920}}) {
        std::string pattern = (fs::temp_directory_path() / "sw-cover-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string();
        CoverSceneConfig config;
        config.background = true;
        config.dataDir = dir;
        scene = std::make_unique<CoverScene>(engine, config);
        Start();
        scene->clear->StartLevel(scene->pack);
    }
    ~ClearImageBackgroundTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Dab(int px, int py) {
        Vec2 s = scene->ScreenAtPixel(px, py);
        scene->clear->OnBeginDrag(s);
        scene->clear->OnEndDrag(s);
    }
    saveFile OnDisk() {
        saveFile s;
        EXPECT_TRUE(ReadSaveJson(ReadWholeFile(JoinPath(dir, "save.json")).value_or(""), s));
        return s;
    }
    std::string dir;
    std::unique_ptr<CoverScene> scene;
};

TEST_F(ClearImageBackgroundTest, TheCoverReachesTheEntryAndTheFileWithinFrames) {
    Dab(10, 10);
    EXPECT_EQ(engine.Prefs().GetFloat("eraser3"), 1 - 64.0f / 1024) << "the ink key at once";
    for (int i = 0; i < 600 && !scene->save->save.SheetFor(3)->HasSavedCover(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Step();
    }
    ASSERT_TRUE(scene->save->save.SheetFor(3)->HasSavedCover());
    engine.Pause(true);
    Texture decoded(64, 64);
    ASSERT_TRUE(DecodePngInto(OnDisk().SheetFor(3)->bytes, decoded));
    EXPECT_EQ(decoded.GetPixel(10, 10).a, 0);
}

TEST_F(ClearImageBackgroundTest, QuitWaitsForTheLastStroke) {
    for (int i = 0; i < 5; ++i)
        Dab(5 + 9 * i, 30);
    engine.Quit();
    Texture decoded(64, 64);
    ASSERT_TRUE(DecodePngInto(OnDisk().SheetFor(3)->bytes, decoded));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(decoded.GetPixel(5 + 9 * i, 30).a, 0) << "dab " << i;
}

TEST_F(ClearImageBackgroundTest, ACoverStillBeingEncodedAtTheLevelEndIsDropped) {
    Dab(20, 20);
    scene->clear->EndLevel(); // before the encoder is done, most likely; the outcome must not depend on it
    scene->clear->FinishPendingCovers();
    Step(3);
    EXPECT_EQ(scene->save->save.SheetFor(3)->bytes, std::vector<uint8_t>{0});
    EXPECT_EQ(OnDisk().SheetFor(3)->bytes, std::vector<uint8_t>{0});
}

TEST_F(ClearImageBackgroundTest, StartLevelReadsTheLatestCover) {
    Dab(40, 40);
    scene->SetPack(101);
    scene->clear->StartLevel(scene->pack);
    scene->SetPack(3);
    scene->clear->StartLevel(scene->pack); // right away: the pending cover must be in the entry first
    EXPECT_EQ(scene->clear->texture->GetPixel(40, 40).a, 0);
}

} // namespace
} // namespace sw

namespace sw {
namespace {

// A dab moved pixel by pixel across the last columns and rows, and into the corner, against a plain
// reference: every brush pixel scales the alpha of the cover pixel under it (clamped to the edge)
// one after the other, and the ink spent is the alpha removed. The dab's fast path for dabs wholly
// inside must agree with it to the byte, up to the very edge and one pixel beyond.
TEST_F(ClearImageTest, DabsAlongTheLastColumnsAndRowsMatchAPlainReference) {
    Build(test::WithBrush(test::RoundBrush(20, true)));
    const int side = Cover().width();
    const int brush = Clear().EraserSize();
    const Texture& mask = *Clear().eraser;
    std::vector<Vec2i> centres;
    for (int p = side - brush; p < side; ++p) {
        centres.push_back({p, side / 2}); // across the last columns
        centres.push_back({side / 2, p}); // across the last rows
        centres.push_back({p, p});        // into the corner
    }
    for (const Vec2i want : centres) {
        // Each dab on the pristine cover with full ink: what the previous dab stored is dropped.
        engine.Prefs().DeleteKey(PrefKeys::Ink(scene->pack));
        scene->save->ResetSheet(scene->pack);
        Clear().StartLevel(scene->pack);
        ASSERT_EQ(Clear().EraserCurLife(), Clear().EraserMaxLife());
        std::vector<uint8_t> reference(Cover().Data(), Cover().Data() + Cover().ByteSize());
        const float maxLife = Clear().EraserMaxLife();
        const float lifeBefore = Clear().EraserCurLife();
        DabAtPixel(want.x, want.y);
        const Vec2i at = Clear().PixelTouchPos();
        SCOPED_TRACE("dab centred on " + std::to_string(at.x) + "," + std::to_string(at.y));
        float life = lifeBefore;
        const int x0 = at.x - brush / 2, y0 = at.y - brush / 2;
        for (int y = 0; y < brush; ++y)
            for (int x = 0; x < brush; ++x) {
                const int tx = std::clamp(x0 + x, 0, side - 1), ty = std::clamp(y0 + y, 0, side - 1);
                uint8_t& alpha = reference[(static_cast<size_t>(ty) * side + tx) * 4 + 3];
                const float a = Texture::ToFloat(alpha);
                const float after = a * (1 - mask.GetPixel(x, y).a);
                life = std::clamp(life - (a - after), 0.0f, maxLife);
                alpha = Texture::ToByte(after);
            }
        size_t differ = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            differ += reference[i] != Cover().Data()[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_NEAR(Clear().EraserCurLife(), life, 1e-3f);
    }
}

} // namespace
} // namespace sw
