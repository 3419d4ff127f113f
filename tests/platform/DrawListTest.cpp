// The draw list built from small trees, without a renderer: which operations a tree gives, in which
// order, and the clip, rect, colours, radius and text placement each one carries.
#include "platform/DrawList.h"
#include "platform/Texture.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sw {
namespace {

constexpr int kW = 400, kH = 600; // a portrait screen: the stage is all of it

SpriteRef SpriteOf(int width, int height) {
    auto s = std::make_shared<Sprite>();
    s->name = "picture";
    s->texture = std::make_shared<Texture>(width, height);
    return s;
}

class DrawListTest : public test::EngineFixture {
  protected:
    DrawListTest() : EngineFixture(ScreenInfo{kW, kH, {0, 0, kW, kH}}) {
        // The reference canvas is the screen, so canvas units are output pixels.
        if (CanvasScalerPart* scaler = Root().CanvasScaler()) scaler->referenceResolution = {kW, kH};
    }

    // A rect at (x, y) from its parent's lower-left corner, y up, as the engine measures it.
    Element& Place(Element& parent, float x, float y, float w, float h, const std::string& name = "box") {
        Element& e = parent.AddChild(name);
        e.anchorMin = e.anchorMax = e.pivot = {0, 0};
        e.anchoredPosition = {x, y};
        e.sizeDelta = {w, h};
        return e;
    }
    ImagePart& Card(Element& parent, float x, float y, float w, float h, Color c = {1, 0, 0, 1}) {
        ImagePart& img = Place(parent, x, y, w, h).AddImage();
        img.color = c;
        return img;
    }
    // Hides what earlier cases placed.
    void HideAll() {
        for (int i = 0; i < Root().ChildCount(); ++i)
            Root().Child(i).SetActive(false);
    }
    const std::vector<DrawOp>& Build(DrawTarget target = {kW, kH, false}) {
        list.Build(engine, target, text);
        return list.Ops();
    }

    // Text blocks of 40 x 20 pixels; the text "unrenderable" has none.
    int token = 0;
    std::vector<TextRequest> requests;
    TextBlocks text = [this](const TextRequest& r) {
        requests.push_back(r);
        if (r.text == "unrenderable") return TextBlock{};
        return TextBlock{&token, 40, 20};
    };
    DrawList list;
};

// The output rect of an element placed at (x, y, w, h) on the screen: y runs down.
DrawRect Out(float x, float y, float w, float h) {
    return {x, kH - y - h, w, h};
}

// Rects through the engine's float arithmetic: equal to a thousandth of a pixel.
void ExpectRect(const DrawRect& got, const DrawRect& want, const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.w, want.w, 1e-3) << what;
    EXPECT_NEAR(got.h, want.h, 1e-3) << what;
}

TEST_F(DrawListTest, PaintOrderIsParentsFirstAndSkipsWhatCannotShow) {
    Card(Root(), 0, 0, 100, 100, {1, 0, 0, 1});
    Element& parent = Root().Child(0);
    Card(parent, 10, 10, 20, 20, {0, 1, 0, 1});
    Element& hidden = Place(parent, 40, 40, 20, 20);
    hidden.AddImage().color = {0, 0, 1, 1};
    Card(hidden, 0, 0, 5, 5, {0, 0, 1, 1}); // under an inactive parent
    hidden.SetActive(false);
    Card(Root(), 120, 0, 50, 50, {1, 1, 1, 0});                       // transparent
    Card(Root(), 180, 0, 50, 50).sprite = std::make_shared<Sprite>(); // its picture is not loaded
    Card(Root(), 500, 0, 50, 50);                                     // wholly off screen
    Card(Root(), 240, 0, 0, 50);                                      // no width
    Card(Root(), 300, 0, 50, 50, {1, 1, 0, 1});

    const auto& ops = Build();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(ops[0].dst, Out(0, 0, 100, 100));
    EXPECT_EQ(ops[1].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(ops[1].dst, Out(10, 10, 20, 20));
    EXPECT_EQ(ops[2].color, (Color{1, 1, 0, 1}));
    for (const DrawOp& op : ops) {
        EXPECT_EQ(op.kind, DrawKind::Fill);
        EXPECT_EQ(op.clip, (PixelRect{0, 0, kW, kH}));
    }
}

TEST_F(DrawListTest, ClippingParentsCutTheirChildrenOnRoundedEdges) {
    Element& view = Place(Root(), 100.4f, 50.6f, 200.2f, 100.0f, "view");
    view.clipChildren = true;
    view.AddImage().color = {0, 0, 0, 0.5f};
    Card(view, -20, 10, 60, 20); // over the left edge
    Card(view, 300, 10, 60, 20); // wholly outside the view: left out
    Element& inner = Place(view, 150, 50, 100, 100, "inner");
    inner.clipChildren = true;
    Card(inner, 10, 10, 200, 200); // cut by both views

    const auto& ops = Build();
    ASSERT_EQ(ops.size(), 3u);
    // The view itself is not cut by its own clip.
    EXPECT_EQ(ops[0].clip, (PixelRect{0, 0, kW, kH}));
    // Rounded edges: x 100.4..300.6 -> 100..301, y down 449.4..549.4 -> 449..549.
    const PixelRect viewClip{100, 449, 201, 100};
    EXPECT_EQ(ops[1].clip, viewClip);
    EXPECT_NEAR(ops[1].dst.x, 80.4f, 1e-3); // the rect is kept, only the clip cuts it
    // inner spans x 250.4..350.4 and y down 399.4..499.4; the two clips meet.
    EXPECT_EQ(ops[2].clip, (PixelRect{250, 449, 51, 50}));
}

TEST_F(DrawListTest, PreservedAspectCentresThePictureInItsRect) {
    struct Case {
        int texW, texH;
        bool preserve;
        DrawRect want;
    } cases[] = {
        {200, 100, true, Out(0, 25, 100, 50)},    // wider than the rect: full width, centred vertically
        {100, 400, true, Out(37.5f, 0, 25, 100)}, // taller: full height, centred horizontally
        {200, 100, false, Out(0, 0, 100, 100)},   // stretched over the rect
    };
    for (const Case& c : cases) {
        HideAll();
        ImagePart& img = Card(Root(), 0, 0, 100, 100, {1, 1, 1, 1});
        img.sprite = SpriteOf(c.texW, c.texH);
        img.preserveAspect = c.preserve;
        const auto& ops = Build();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].kind, DrawKind::Image);
        EXPECT_EQ(ops[0].texture, img.sprite->texture);
        ExpectRect(ops[0].dst, c.want, std::to_string(c.texW) + "x" + std::to_string(c.texH));
        EXPECT_FALSE(ops[0].wholePixels);
    }
}

TEST_F(DrawListTest, FillAmountClipsToTheShownPart) {
    struct Case {
        FillMethod method;
        float amount;
        bool drawn;
        PixelRect clip;
    } cases[] = {
        // The bar spans x 10.4..210.4, y down 489.4..519.4; the other sides keep a margin.
        {FillMethod::Horizontal, 0.25f, true, {10, 487, 50, 34}},
        {FillMethod::Horizontal, 7.0f, true, {10, 487, 200, 34}}, // more than all: all
        {FillMethod::Horizontal, 0.0f, false, {}},
        {FillMethod::Horizontal, -1.0f, false, {}},
        {FillMethod::Vertical, 0.5f, true, {8, 504, 204, 15}}, // from the bottom up
        {FillMethod::None, 0.0f, true, {0, 0, kW, kH}},        // no fill method: the amount is ignored
    };
    for (const Case& c : cases) {
        HideAll();
        ImagePart& img = Card(Root(), 10.4f, 80.6f, 200, 30);
        img.style = ImageStyle::Rounded;
        img.cornerRadius = 15;
        img.fillMethod = c.method;
        img.fillAmount = c.amount;
        const auto& ops = Build();
        ASSERT_EQ(ops.size(), c.drawn ? 1u : 0u) << c.amount;
        if (!c.drawn) continue;
        EXPECT_EQ(ops[0].clip, c.clip) << static_cast<int>(c.method) << " " << c.amount;
        ExpectRect(ops[0].dst, Out(10.4f, 80.6f, 200, 30)); // the whole bar, so its rounded end stays
        EXPECT_FLOAT_EQ(ops[0].radius, 15);
    }
}

TEST_F(DrawListTest, ShapesGradientsAndRadius) {
    ImagePart& gradient = Card(Root(), 0, 0, 50, 50, {1, 0, 0, 1});
    gradient.gradientTop = {0, 0, 1, 1};
    ImagePart& picture = Card(Root(), 60, 0, 50, 50);
    picture.sprite = SpriteOf(4, 4);
    picture.gradientTop = {0, 0, 1, 1};                           // a plain picture shows no gradient
    ImagePart& card = Card(Root(), 120, 0, 80, 40, {1, 1, 1, 0}); // transparent bottom, gradient top
    card.style = ImageStyle::Rounded;
    card.cornerRadius = 12;
    card.gradientTop = {0, 1, 0, 1};
    ImagePart& pill = Card(Root(), 210, 0, 80, 40);
    pill.style = ImageStyle::Rounded;
    pill.cornerRadius = 100; // more than half the height
    ImagePart& disc = Card(Root(), 300, 0, 40, 40);
    disc.style = ImageStyle::Circle;
    disc.cornerRadius = 10; // ignored by an ellipse
    Element& scaled = Place(Root(), 0, 100, 80, 80);
    scaled.localScale = {0.5f, 2, 1};
    ImagePart& small = scaled.AddImage();
    small.style = ImageStyle::Rounded;
    small.cornerRadius = 20;

    const auto& ops = Build();
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0].kind, DrawKind::Gradient);
    EXPECT_EQ(ops[0].top, (Color{0, 0, 1, 1}));
    EXPECT_EQ(ops[1].kind, DrawKind::Image);
    EXPECT_EQ(ops[1].top.a, 0);
    EXPECT_EQ(ops[2].kind, DrawKind::Shape);
    EXPECT_EQ(ops[2].style, ImageStyle::Rounded);
    EXPECT_EQ(ops[2].top, (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(ops[2].radius, 12);
    EXPECT_FLOAT_EQ(ops[3].radius, 20); // half the smaller side
    EXPECT_EQ(ops[4].style, ImageStyle::Circle);
    EXPECT_EQ(ops[4].radius, 0);
    EXPECT_FLOAT_EQ(ops[5].radius, 10); // the smaller scale applies
}

TEST_F(DrawListTest, TextIsAskedForAtItsSizeAndPlacedByItsAlignment) {
    struct Case {
        TextAlign align;
        float x, y; // the block's top-left in output pixels
    } cases[] = {
        {TextAlign::TopLeft, 100, 450},
        {TextAlign::Center, 130, 490},
        {TextAlign::BottomRight, 160, 530},
        {TextAlign::Right, 160, 490},
    };
    for (const Case& c : cases) {
        HideAll();
        TextPart& t = Place(Root(), 100, 50, 100, 100).AddText();
        t.text = "word";
        t.fontSize = 30;
        t.align = c.align;
        t.bold = false;
        requests.clear();
        const auto& ops = Build();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].kind, DrawKind::Text);
        EXPECT_EQ(ops[0].text.handle, &token);
        EXPECT_EQ(ops[0].dst, (DrawRect{c.x, c.y, 40, 20})) << static_cast<int>(c.align);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].pixelSize, 30);
        EXPECT_EQ(requests[0].boxWidth, 100);
        EXPECT_EQ(requests[0].boxHeight, 100);
        EXPECT_FALSE(requests[0].bold);
    }
    const TextHAlign columns[] = {TextHAlign::Left, TextHAlign::Center, TextHAlign::Right};
    Root().Child(Root().ChildCount() - 1).Text()->align = TextAlign::BottomLeft;
    Build();
    EXPECT_EQ(requests.back().align, columns[0]);

    // A text the renderer has no block for, and transparent or empty texts, give nothing.
    Root().Child(Root().ChildCount() - 1).Text()->text = "unrenderable";
    EXPECT_TRUE(Build().empty());
    Root().Child(Root().ChildCount() - 1).Text()->text = "";
    requests.clear();
    EXPECT_TRUE(Build().empty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(DrawListTest, ScaledTextIsRasterisedInQuartersOrExactlyOnARetainedTarget) {
    Element& label = Place(Root(), 0.3f, 0, 100, 50);
    label.localScale = {1.1f, 1.1f, 1};
    TextPart& t = label.AddText();
    t.text = "word";
    t.fontSize = 40;
    t.align = TextAlign::TopLeft;

    // A window: rasterised at scale 1 (the nearest quarter) and stretched by 1.1.
    auto ops = Build();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(requests.back().pixelSize, 40);
    EXPECT_EQ(requests.back().boxWidth, 100); // the box at the raster scale
    EXPECT_FLOAT_EQ(ops[0].dst.w, 44);
    EXPECT_FLOAT_EQ(ops[0].dst.h, 22);
    EXPECT_NEAR(ops[0].dst.x, 0.3f, 1e-3); // not rounded: the block is stretched

    // A retained target: rasterised at 1.1 exactly, on whole pixels.
    ops = Build({kW, kH, true});
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(requests.back().pixelSize, 44);
    EXPECT_EQ(requests.back().boxWidth, 110);
    EXPECT_FLOAT_EQ(ops[0].dst.w, 40);
    EXPECT_EQ(ops[0].dst.x, 0);
    EXPECT_EQ(ops[0].dst.y, std::round(ops[0].dst.y));
}

TEST_F(DrawListTest, TargetSizeScalesEverythingAndRetainedPicturesLandOnWholePixels) {
    ImagePart& pic = Card(Root(), 10.3f, 20.4f, 50.3f, 30.3f, {1, 1, 1, 1});
    pic.sprite = SpriteOf(8, 8);
    ImagePart& card = Card(Root(), 100, 100, 50, 40);
    card.style = ImageStyle::Rounded;
    card.cornerRadius = 10;

    // Twice the screen's pixels: rects and the radius double.
    auto ops = Build({2 * kW, 2 * kH, false});
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_NEAR(ops[0].dst.x, 20.6f, 1e-3);
    EXPECT_NEAR(ops[0].dst.w, 100.6f, 1e-3);
    EXPECT_FALSE(ops[0].wholePixels);
    EXPECT_EQ(ops[1].dst, (DrawRect{200, 2 * kH - 280.0f, 100, 80}));
    EXPECT_FLOAT_EQ(ops[1].radius, 20);
    EXPECT_EQ(ops[1].clip, (PixelRect{0, 0, 2 * kW, 2 * kH}));

    // A retained target: the picture's edges are rounded to whole pixels; the shape keeps its own.
    ops = Build({kW, kH, true});
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[0].wholePixels);
    // x 10.3..60.6 -> 10..61; y down 549.3..579.6 -> 549..580.
    EXPECT_EQ(ops[0].dst, (DrawRect{10, 549, 51, 31}));
    EXPECT_FALSE(ops[1].wholePixels);
}

} // namespace
} // namespace sw

namespace sw {
namespace {

// High contrast: every text is drawn at least 4.5 : 1 against what lies behind it, and a button at
// least 3 : 1; what is not a text or a button keeps its colour.
TEST_F(DrawListTest, HighContrastBringsTextsAndButtonsApartFromWhatLiesBehind) {
    Card(Root(), 0, 0, kW, kH, {0.16f, 0.11f, 0.42f, 1}); // a dark backdrop
    Element& button = Place(Root(), 50, 50, 200, 80, "button");
    button.AddImage().color = {0.18f, 0.20f, 0.45f, 1}; // nearly the backdrop's colour
    button.AddButton();
    Element& label = Place(button, 0, 0, 200, 80, "label");
    label.AddText().text = "Go";
    label.Text()->color = {0.3f, 0.3f, 0.5f, 0.8f};
    Element& card = Place(Root(), 50, 300, 200, 100, "card");
    card.AddImage().color = {1, 1, 1, 1};
    Element& muted = Place(card, 0, 0, 200, 100, "muted");
    muted.AddText().text = "Hint";
    muted.Text()->color = {0.7f, 0.7f, 0.75f, 1}; // pale grey on white

    engine.GetLook().highContrast = true;
    const auto& ops = Build();
    ASSERT_EQ(ops.size(), 5u);
    const Color back = ops[0].color;
    EXPECT_EQ(back, (Color{0.16f, 0.11f, 0.42f, 1}));
    EXPECT_GE(ContrastRatio(ops[1].color, back), 3.0f);
    EXPECT_EQ(ops[1].color.a, 1);
    EXPECT_GE(ContrastRatio(ops[2].color, ops[1].color), 4.5f);
    EXPECT_EQ(ops[2].color.a, 1) << "a dimmed text is shown whole";
    EXPECT_EQ(ops[3].color, (Color{1, 1, 1, 1}));
    EXPECT_GE(ContrastRatio(ops[4].color, ops[3].color), 4.5f);
    EXPECT_EQ(label.Text()->color, (Color{0.3f, 0.3f, 0.5f, 0.8f})) << "the tree keeps its colours";
}

} // namespace
} // namespace sw
