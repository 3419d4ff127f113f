// The layout report on small trees: which buttons a tap at their centre reaches (one over another,
// one under a panel, one half covered, one in the clear), and the colours it gives under the high
// contrast look (those drawn, not the tree's).
#include "platform/LayoutReport.h"
#include "platform/Look.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sw {
namespace {

constexpr int kW = 400, kH = 600; // a portrait screen: the stage is all of it

class LayoutReportTest : public test::EngineFixture {
  protected:
    LayoutReportTest() : EngineFixture(ScreenInfo{kW, kH, {0, 0, kW, kH}}) {
        if (CanvasScalerPart* scaler = Root().CanvasScaler()) scaler->referenceResolution = {kW, kH};
    }

    Element& Place(Element& parent, float x, float y, float w, float h, const std::string& name) {
        Element& e = parent.AddChild(name);
        e.anchorMin = e.anchorMax = e.pivot = {0, 0};
        e.anchoredPosition = {x, y};
        e.sizeDelta = {w, h};
        return e;
    }
    Element& Button(Element& parent, float x, float y, float w, float h, const std::string& name) {
        Element& b = Place(parent, x, y, w, h, name);
        b.AddImage().color = {0.2f, 0.4f, 0.8f, 1};
        b.AddButton();
        return b;
    }
    // The report's entries by name (every element's name is its own here).
    std::map<std::string, LayoutEntry> Report() {
        Start();
        Step();
        std::map<std::string, LayoutEntry> byName;
        for (LayoutEntry& e : ReportLayout(engine, [](const std::string&) { return true; }, {}))
            byName[e.name] = e;
        return byName;
    }
};

TEST_F(LayoutReportTest, AButtonIsReachableOnlyWhenATapAtItsCentreLandsOnIt) {
    Button(Root(), 20, 20, 120, 80, "under");
    Button(Root(), 20, 20, 120, 80, "over"); // drawn later, on top of "under"
    Button(Root(), 200, 20, 120, 80, "clear");
    Button(Root(), 20, 300, 120, 80, "shaded");
    Element& shade = Place(Root(), 0, 280, 400, 120, "shade"); // a panel that takes taps
    shade.AddImage().color = {0, 0, 0, 0.5f};
    Button(Root(), 200, 450, 120, 80, "halfHidden");
    Place(Root(), 250, 440, 100, 100, "cap").AddImage().color = {1, 1, 1, 1}; // over its centre
    Element& label = Place(Root(), 200, 160, 120, 80, "labelled");
    label.AddImage().color = {0.2f, 0.4f, 0.8f, 1};
    label.AddButton();
    Place(label, 0, 0, 120, 80, "text").AddText().text = "Go"; // its own child: the tap still is its

    const auto report = Report();
    const std::map<std::string, bool> want = {{"under", false},  {"over", true},        {"clear", true},
                                              {"shaded", false}, {"halfHidden", false}, {"labelled", true}};
    for (const auto& [name, reachable] : want) {
        ASSERT_TRUE(report.count(name)) << name;
        EXPECT_EQ(report.at(name).kind, "button") << name;
        EXPECT_EQ(report.at(name).reachable, reachable) << name;
    }
    EXPECT_TRUE(report.at("shade").blocks);
    // What the report says is what a tap does.
    EXPECT_EQ(Tap(engine.Root().Child(0)), "over");
    EXPECT_EQ(TapAt({260, kH - 330.0f}), ""); // "shaded": the shade takes it
}

TEST_F(LayoutReportTest, UnderHighContrastTheReportGivesTheColoursDrawnAndTheTreeKeepsItsOwn) {
    Place(Root(), 0, 0, kW, kH, "backdrop").AddImage().color = {0.16f, 0.11f, 0.42f, 1};
    Element& button = Button(Root(), 50, 50, 200, 80, "button");
    button.Image()->color = {0.18f, 0.20f, 0.45f, 1}; // nearly the backdrop's colour
    Element& card = Place(Root(), 50, 300, 200, 100, "card");
    card.AddImage().color = {1, 1, 1, 1};
    Element& muted = Place(card, 0, 0, 200, 100, "muted");
    muted.AddText().text = "Hint";
    muted.Text()->color = {0.7f, 0.7f, 0.75f, 1}; // pale grey on white

    engine.GetLook().highContrast = false;
    auto plain = Report();
    ASSERT_TRUE(plain.at("muted").textColor && plain.at("button").color);
    EXPECT_EQ(*plain.at("muted").textColor, (Color{0.7f, 0.7f, 0.75f, 1}));
    EXPECT_LT(ContrastRatio(*plain.at("muted").textColor, Color{1, 1, 1, 1}), 4.5f);

    engine.GetLook().highContrast = true;
    std::map<std::string, LayoutEntry> high;
    for (LayoutEntry& e : ReportLayout(engine, [](const std::string&) { return true; }, {}))
        high[e.name] = e;
    ASSERT_TRUE(high.at("muted").textColor && high.at("button").color && high.at("backdrop").color);
    EXPECT_GE(ContrastRatio(*high.at("muted").textColor, *high.at("card").color), 4.5f);
    EXPECT_GE(ContrastRatio(*high.at("button").color, *high.at("backdrop").color), 3.0f);
    EXPECT_EQ(muted.Text()->color, (Color{0.7f, 0.7f, 0.75f, 1})) << "the tree keeps its colours";
    EXPECT_EQ(button.Image()->color, (Color{0.18f, 0.20f, 0.45f, 1}));
}

} // namespace
} // namespace sw
