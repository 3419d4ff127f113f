// The offscreen renderer against real scenes: what lands where, text, and the retained repaint
// (only changed areas are painted again) giving the very pixels a fresh full render gives.
#ifdef SW_HAVE_SDL

#include "platform/FileSystem.h"
#include "platform/Png.h"
#include "platform/Texture.h"
#include "platform/sdl/SdlOffscreen.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace sw {
namespace {

const std::string kFonts = std::string(SW_SOURCE_ASSETS_DIR) + "/fonts";

struct Rgb {
    int r, g, b;
};

// The pixel at canvas point (x, y), from the screen centre with y up, as the surface holds it.
Rgb PixelAt(const SDL_Surface* s, int cx, int cy) {
    // On a 720 x 1280 surface, (-100, 150) becomes x 260, y 790, and counted from the top that is
    // row 489. Nothing is checked here, so points must stay within half the size: -360 to 359
    // across and -640 to 639 up.
    const int x = s->w / 2 + cx, y = s->h / 2 + cy;
    // The pitch is in bytes and may include padding, so the row is found with a byte pointer
    // before it is read as 32-bit pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                             static_cast<size_t>(s->h - 1 - y) * s->pitch);
    std::uint32_t p = row[x];
    // Red, green and blue are taken from bits 16, 8 and 0; the top byte is ignored.
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
}

// The limits leave room for rounding and slight blending, yet reject white, since green and blue
// must be low as well.
bool IsRed(Rgb c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}

// One colour throughout, so scaling and filtering cannot change what a pixel inside the sprite
// should be. Apply publishes the pixels after they are set.
SpriteRef SolidSprite(Color c, int size = 8) {
    auto tex = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            tex->SetPixel(x, y, c);
    tex->Apply();
    auto s = std::make_shared<Sprite>();
    s->name = "solid";
    s->texture = tex;
    return s;
}

// A 720 x 1280 screen: the reference canvas, so canvas units are pixels.
class SdlRenderTest : public test::EngineFixture {
  protected:
    SdlRenderTest() : EngineFixture(ScreenInfo{720, 1280, {0, 0, 720, 1280}}) {}

    // The position is that of the box's centre, measured from the centre of its parent: a box at
    // (0, 0) inside one at (100, 150) is drawn at (100, 150).
    Element& Box(const std::string& name, Vec2 pos, Vec2 size, Element* parent = nullptr) {
        Element& e = (parent ? *parent : Root()).AddChild(name);
        e.anchoredPosition = pos;
        e.sizeDelta = size;
        return e;
    }
    // The image colour is the one at the bottom, and gradientTop the one at the top. The steady
    // change in height makes a patch painted at the wrong place visible in a comparison.
    void Background() {
        Element& bg = Root().AddChild("bg");
        bg.Stretch();
        auto& img = bg.AddImage();
        img.color = {0.16f, 0.11f, 0.42f, 1};
        img.gradientTop = {0.09f, 0.20f, 0.52f, 1};
    }
    const SDL_Surface* Render(SdlOffscreen& off) {
        std::string error;
        // EXPECT lets the function go on to return a surface, so a caller may still get a null
        // pointer or an old picture after a failure.
        EXPECT_TRUE(off.Render(engine, error)) << error;
        return off.Surface();
    }
    // Kept for the whole test, so a second Render through it can build on the first picture.
    SdlOffscreen offscreen{kFonts};
};

TEST_F(SdlRenderTest, ScreenshotIsAScreenSizedPngThatIsNotBlank) {
    Background();
    Element& card = Box("card", {0, 0}, {200, 120});
    auto& img = card.AddImage();
    img.style = ImageStyle::Rounded;
    img.cornerRadius = 24;
    Start();
    Step();
    char pattern[] = "/tmp/sw-sdl-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why the pattern is an array
    // and not a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string path = std::string(pattern) + "/shot.png";
    std::string error;
    ASSERT_TRUE(RenderToPng(engine, path, error, kFonts)) << error;
    auto bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes);
    auto png = DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 720);
    EXPECT_EQ(png->height(), 1280);
    // The card's centre is white, the gradient runs from violet at the bottom to blue at the top.
    Color centre = png->GetPixel(360, 640), bottom = png->GetPixel(5, 5), top = png->GetPixel(5, 1274);
    EXPECT_GT(centre.r, 0.98f);
    EXPECT_NEAR(bottom.r, 0.16f, 0.02f);
    EXPECT_NEAR(top.b, 0.52f, 0.02f);
    // Blue exceeds red by about 0.43 at the top and 0.26 at the bottom, so this also fails if the
    // gradient is upside down.
    EXPECT_GT(top.b - top.r, bottom.b - bottom.r);
    std::remove(path.c_str());
    rmdir(pattern);
}

TEST_F(SdlRenderTest, ImagesLandAtTheirPlaceInPaintOrder) {
    Element& red = Box("red", {-100, 150}, {80, 80});
    red.AddImage().sprite = SolidSprite({1, 0, 0, 1});
    Element& hidden = Box("hidden", {-100, 150}, {80, 80}); // later, so on top, but inactive
    hidden.AddImage().color = {0, 1, 0, 1};
    hidden.SetActive(false);
    Element& under = Box("under", {100, 150}, {80, 80});
    under.AddImage().color = {0, 0, 1, 1};
    // Spans x 80 to 120 and y 130 to 170 inside its parent, so (100, 150) shows red while (70,
    // 120) still shows the parent's blue.
    Box("over", {0, 0}, {40, 40}, &under).AddImage().color = {1, 0, 0, 1}; // child over parent
    Element& tinted = Box("tinted", {-100, -150}, {80, 80});
    auto& ti = tinted.AddImage();
    ti.sprite = SolidSprite({1, 1, 1, 1});
    // Half alpha of full green over black gives about 127.5, hence 128 with a margin of 3 below;
    // the tint removes all of the white sprite's red.
    ti.color = {0, 1, 0, 0.5f};
    Element& fill = Box("fill", {100, -150}, {100, 40}); // x 50..150
    auto& fi = fill.AddImage();
    fi.color = {1, 0, 0, 1};
    fi.fillMethod = FillMethod::Horizontal;
    // Half of x 50 to 150 is painted, from the left, so 60 is red and 140 stays black.
    fi.fillAmount = 0.5f;
    Element& scaled = Box("scaled", {0, -270}, {40, 40}); // 80 wide at scale 2
    scaled.localScale = {2, 2, 1};
    scaled.AddImage().color = {1, 0, 0, 1};
    Element& clipper = Box("clipper", {0, 270}, {40, 40}); // x -20..20
    clipper.clipChildren = true;
    Box("wide", {0, 0}, {200, 20}, &clipper).AddImage().color = {1, 0, 0, 1};
    Start();
    Step();
    const SDL_Surface* s = Render(offscreen);
    ASSERT_NE(s, nullptr);

    EXPECT_TRUE(IsRed(PixelAt(s, -100, 150)));
    EXPECT_FALSE(IsRed(PixelAt(s, -100, 200))); // outside it: the black clear
    EXPECT_TRUE(IsRed(PixelAt(s, 100, 150)));
    EXPECT_EQ(PixelAt(s, 70, 120).b, 255);
    Rgb half = PixelAt(s, -100, -150); // white sprite tinted green at half alpha over black
    EXPECT_NEAR(half.g, 128, 3);
    EXPECT_EQ(half.r, 0);
    EXPECT_TRUE(IsRed(PixelAt(s, 60, -150)));
    EXPECT_FALSE(IsRed(PixelAt(s, 140, -150)));
    // Without the scale the box would end at x -20; doubled about its centre it reaches -40, so
    // -35 is inside.
    EXPECT_TRUE(IsRed(PixelAt(s, -35, -270)));
    EXPECT_TRUE(IsRed(PixelAt(s, 0, 270)));
    // The child would reach from x -100 to 100, but its parent cuts it at -20 and 20.
    EXPECT_FALSE(IsRed(PixelAt(s, -30, 270))); // clipped by its parent
}

TEST_F(SdlRenderTest, RoundedAndCircleShapesLeaveTheirCornersOpen) {
    Element& card = Box("card", {-80, 0}, {120, 120}); // x -140..-20, y -60..60
    auto& ci = card.AddImage();
    ci.style = ImageStyle::Rounded;
    ci.cornerRadius = 30;
    ci.color = {1, 0, 0, 1};
    Element& coin = Box("coin", {80, 0}, {120, 120}); // x 20..140
    auto& co = coin.AddImage();
    co.style = ImageStyle::Circle;
    co.color = {1, 0, 0, 1};
    // The same shapes with a texture and as a gradient ellipse go through triangles.
    Element& picture = Box("picture", {-80, 200}, {120, 120});
    auto& pi = picture.AddImage();
    pi.style = ImageStyle::Rounded;
    pi.cornerRadius = 30;
    pi.sprite = SolidSprite({1, 0, 0, 1});
    Element& oval = Box("oval", {80, 200}, {120, 80});
    auto& oi = oval.AddImage();
    oi.style = ImageStyle::Circle;
    oi.color = {1, 0, 0, 1};
    // Equal to the image colour, so the gradient path is used while the expected pixels stay plain
    // red.
    oi.gradientTop = {1, 0, 0, 1};
    Start();
    Step();
    const SDL_Surface* s = Render(offscreen);
    // Visits a grid of points over the textured card, which spans x -140 to -20 and y 140 to 260,
    // and compares each with the distance to its outline.
    for (int x = -136; x <= -24; x += 8)
        for (int y = 144; y <= 256; y += 8) {
            // Distance outside the shape (negative inside): corner arcs of radius 30.
            float dx = std::max(0.0f, std::abs(x + 80.0f) - 30),
                  dy = std::max(0.0f, std::abs(y - 200.0f) - 30);
            // The corner arcs have their centres 30 from the card's centre on both axes. At (-136,
            // 144) both parts are 26, about 36.8 together, so the point is 6.8 outside; at (-136,
            // 200) only one part is left and the point is 4 inside.
            float outside = std::hypot(dx, dy) - 30;
            // Points within 2 pixels of the outline may be blended, so neither answer is required
            // there.
            if (std::abs(outside) < 2) continue;
            EXPECT_EQ(IsRed(PixelAt(s, x, y)), outside < 0) << x << "," << y;
        }
    EXPECT_TRUE(IsRed(PixelAt(s, 80, 200)));
    // The oval spans x 20 to 140 and y 160 to 240, so this point and the next are 2 pixels inside
    // its ends, and y 243 is just past the top.
    EXPECT_TRUE(IsRed(PixelAt(s, 138, 200)));
    EXPECT_TRUE(IsRed(PixelAt(s, 80, 238)));
    EXPECT_EQ(PixelAt(s, 80, 243).r, 0);
    // Inside the oval's box but outside its curve, as a plain rectangle would not show.
    EXPECT_EQ(PixelAt(s, 25, 165).r, 0);
    EXPECT_TRUE(IsRed(PixelAt(s, -80, 0)));
    EXPECT_TRUE(IsRed(PixelAt(s, -80, -58))); // edge middle
    // 28 past the arc's centre on both axes is about 39.6 away, well over the radius of 30.
    EXPECT_EQ(PixelAt(s, -138, -58).r, 0);    // corner outside the arc
    EXPECT_TRUE(IsRed(PixelAt(s, 80, 0)));
    EXPECT_EQ(PixelAt(s, 25, -55).r, 0);
    // Antialiased: along the circle's left edge there are partial pixels.
    int partial = 0;
    for (int y = -50; y < 50; ++y)
        for (int x = 20; x < 80; ++x) {
            int r = PixelAt(s, x, y).r;
            // Full red is 255 and the background 0, so a value in between comes from a partly
            // covered pixel.
            partial += r > 20 && r < 235;
        }
    EXPECT_GT(partial, 20);
}

TEST_F(SdlRenderTest, TextDrawsInItsColourAndBox) {
    Element& label = Box("label", {0, 0}, {300, 100});
    auto& t = label.AddText();
    // Mixes Cyrillic and accented Latin letters, so the fonts must cover both.
    t.text = "Ёлка ÑANDÚ";
    t.color = {1, 0, 0, 1};
    t.fontSize = 40;
    Start();
    Step();
    const SDL_Surface* s = Render(offscreen);
    int red = 0, outside = 0;
    for (int y = -70; y < 70; ++y)
        for (int x = -180; x < 180; ++x) {
            // The box is 300 x 100 about the centre. The scan goes 30 pixels past its sides and 20
            // past its top and bottom to catch text that spills over.
            bool inBox = x >= -150 && x < 150 && y >= -50 && y < 50;
            bool lit = PixelAt(s, x, y).r > 100;
            (inBox ? red : outside) += lit;
        }
    EXPECT_GT(red, 500);
    EXPECT_EQ(outside, 0);
    // A font that cannot be found is logged, so an empty log means the text was drawn without that
    // trouble.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(SdlRenderTest, MissingFontLogsOnceAndDrawsNoText) {
    SdlOffscreen noFonts("/nonexistent-fonts", true, "");
    Element& label = Box("label", {0, 0}, {300, 100});
    auto& t = label.AddText();
    t.text = "hello";
    t.color = {1, 1, 1, 1};
    Start();
    Step();
    // Rendered twice, so a message logged on every render would give two lines instead of one.
    Render(noFonts);
    const SDL_Surface* s = Render(noFonts);
    EXPECT_EQ(PixelAt(s, 0, 0).r, 0);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("no NotoSans font"), std::string::npos);
}

TEST_F(SdlRenderTest, TextLayoutWrapsBreaksAndShrinks) {
    // Small because it only provides a renderer; the test looks at line breaks and sizes, not at
    // pixels.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner scope destroys the text object before the renderer it was given.
        SdlText text(r, kFonts);
        SdlText::Request req;
        req.pixelSize = 40;
        req.boxWidth = 200;
        req.boxHeight = 400;
        req.text = "one two three four five";
        int widest = 0;
        // Layout breaks the text at exactly the size passed in and reports the widest line. Get,
        // further down, may choose a smaller size.
        auto lines = text.Layout(req, 40, &widest);
        EXPECT_GT(lines.size(), 1u);
        EXPECT_LE(widest, 200);
        req.text = "a\nb";
        EXPECT_EQ(text.Layout(req, 40), (std::vector<std::string>{"a", "b"}));
        // Without wrapping the text stays on one line even though it is wider than the box.
        req.wrap = false;
        req.text = "one two three four five";
        EXPECT_EQ(text.Layout(req, 40).size(), 1u);

        // A word too long for its box shrinks until it fits.
        req.wrap = true;
        // There is no space to break at, so a smaller size is the way to fit the width of 150; the
        // check allows 2 pixels more.
        req.text = "Donaudampfschifffahrt";
        req.boxWidth = 150;
        req.boxHeight = 60;
        const SdlText::Block* shrunk = text.Get(req);
        ASSERT_NE(shrunk, nullptr);
        EXPECT_LT(shrunk->pixelSize, 40);
        EXPECT_LE(shrunk->width, 150 + 2);
        // With shrinking off, the same word keeps its size of 40 although it does not fit.
        req.shrinkToFit = false;
        const SdlText::Block* kept = text.Get(req);
        EXPECT_EQ(kept->pixelSize, 40);

        // Wrapped lines come out even: the last short word is not left alone, and the line count
        // (so the height the text needs) is what greedy wrapping gives.
        req.shrinkToFit = true;
        req.text = "Watch a short video and get 15 coins!";
        // Laid out with no box width to learn how wide the whole sentence is on one line.
        req.boxWidth = 0;
        int full = 0;
        text.Layout(req, 30, &full);
        // Ten pixels too narrow for one line, whatever width the font gives, so exactly the last
        // word has to move down.
        req.boxWidth = full - 10; // greedy wrapping would leave "coins!" alone
        req.boxHeight = 400;
        auto even = text.Layout(req, 30);
        ASSERT_EQ(even.size(), 2u);
        EXPECT_NE(even[1], "coins!");
        // A space in the second line proves that it holds at least two words.
        EXPECT_NE(even[1].find(' '), std::string::npos) << even[1];
    }
    // The renderer draws into the surface, so it is destroyed before the surface is freed.
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// The retained offscreen renderer repaints only changes; after each change its pixels must equal
// a fresh renderer's full paint of the same scene.
TEST_F(SdlRenderTest, RetainedRepaintMatchesAFullPaint) {
    Background();
    // 64 texels shown across 256 pixels, so one texel covers 4 x 4 pixels. The limits for "dab"
    // below depend on this.
    auto cover = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            cover->SetPixel(x, y, {0.8f, 0.8f, 0.85f, 1});
    cover->Apply();
    auto coverSprite = std::make_shared<Sprite>();
    coverSprite->texture = cover;
    Element& coverEl = Box("cover", {0, 60}, {256, 256});
    coverEl.AddImage().sprite = coverSprite;
    Element& tile = Box("tile", {-100, -200}, {80, 80});
    auto& tileImg = tile.AddImage();
    tileImg.style = ImageStyle::Rounded;
    tileImg.cornerRadius = 16;
    Element& letter = Box("letter", {0, 0}, {80, 80}, &tile);
    letter.AddText().text = "A";
    Element& popup = Box("popup", {60, -200}, {120, 60});
    // At alpha 0.8 the background shows through, so blending the popup over its own earlier pixels
    // would give a colour that a fresh paint does not.
    popup.AddImage().color = {1, 0.77f, 0.18f, 0.8f};
    popup.SetActive(false);
    Start();
    Step();

    // The changes add up in this order: "scale" enlarges the tile that "move" has shifted, and
    // "colour" needs the popup that "show" made visible. They capture by reference, so they act on
    // the live scene.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"dab",
         [&] {
             for (int y = 20; y < 26; ++y)
                 for (int x = 30; x < 36; ++x)
                     cover->ScaleAlpha(x, y, 0);
             // Publishes the changed texels; the renderer is then expected to repaint that small
             // area and not the whole cover.
             cover->Apply();
         }},
        {"move",
         [&] {
             tile.anchoredPosition = {-60, -180};
         }},
        {"scale",
         [&] {
             tile.localScale = {1.2f, 1.2f, 1};
         }},
        {"text", [&] { letter.Text()->text = "Ж"; }},
        {"show", [&] { popup.SetActive(true); }},
        {"colour",
         [&] {
             popup.Image()->color = {0.2f, 0.7f, 0.3f, 1};
         }},
        {"hide", [&] { tile.SetActive(false); }},
    };
    // Paints the whole scene once, so that the first case, which changes nothing, can expect no
    // painting at all.
    Render(offscreen);
    for (const auto& [name, change] : changes) {
        change();
        Step();
        const SDL_Surface* retained = Render(offscreen);
        // A new renderer holds no earlier picture, so it has to paint everything and serves as the
        // reference.
        SdlOffscreen fresh(kFonts);
        const SDL_Surface* full = Render(fresh);
        int differing = 0;
        // Covers every pixel of the 720 x 1280 surface, so something left behind far from the
        // change is found as well.
        for (int y = -640; y < 640; ++y)
            for (int x = -360; x < 360; ++x) {
                Rgb a = PixelAt(retained, x, y), b = PixelAt(full, x, y);
                differing += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(differing, 0) << "after " << name;
        // Still describes the retained render, because the full one went through another renderer.
        const auto& stats = offscreen.Renderer()->LastFrame();
        if (name == "nothing") {
            EXPECT_EQ(stats.painted, 0);
        } else if (name == "dab") { // 6 x 6 texels of 4 x 4 pixels each, plus filtering margins
            // The limit is 32 pixels each way, 4 spare on each side of the 24 that changed, while
            // repainting the whole cover would take 256.
            EXPECT_LE(stats.damage.w, 6 * 4 + 8) << stats.damage.w;
            EXPECT_LE(stats.damage.h, 6 * 4 + 8) << stats.damage.h;
        }
    }
}

} // namespace
} // namespace sw

#endif // SW_HAVE_SDL
