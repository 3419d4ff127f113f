#pragma once
// The level end's histogram: how many players had 0-9 %, 10-19 %, ..., 90-100 % of their ink left on
// the level, ten bars in the crowd panel beside its sentence, the player's own band in the ink's gold
// with a dot under it. Plain rounded rectangles, so every renderer draws it from the draw list alike.
// The bars grow in from the baseline unless motion is reduced; with high contrast they are dark on
// the white card and the player's bar a deep red.
//
// Children, by position: bars 0 .. 9 (lowest band first), then the baseline, then the player's dot.

#include "platform/Component.h"

#include <array>
#include <vector>

namespace sw {

class Element;

class CrowdChart : public Component {
  public:
    static constexpr int kBands = 10;
    static constexpr float kWidth = 190, kHeight = 62; // canvas units
    static constexpr float kGrowSeconds = 0.6f;

    // Builds the chart ("crowdChart", hidden) as a child of parent and returns its component.
    static CrowdChart& Build(Element& parent);

    // Shows the bands, the player's band (0..9) marked. Growth starts at once unless `still`.
    void Show(const std::array<int, kBands>& counts, int mine, bool still, bool highContrast);
    void Hide();

    // The bar heights as drawn now, canvas units (for tests).
    float BarHeight(int band) const;
    bool Growing() const { return growing_; }

  private:
    Routine GrowAnim();
    void SetHeights(float t); // t 0..1 of the growth; each bar starts a little after its left neighbour

    std::vector<Element*> bars_;
    Element* baseline_ = nullptr;
    Element* dot_ = nullptr;
    std::array<float, kBands> target_{};
    bool growing_ = false;
};

} // namespace sw
