#include "level/CrowdChart.h"

#include "level/SceneStyle.h"
#include "platform/Engine.h"

#include <algorithm>

namespace sw {

using namespace style;

namespace {
constexpr float kGap = 4;        // between neighbouring bars
constexpr float kPad = 9;        // inside the well, at its sides and top
constexpr float kBase = 12;      // the baseline's height above the chart's bottom; the dot sits below
constexpr float kStub = 3;       // an empty band still shows on the baseline
constexpr float kStagger = 0.3f; // of the growth: the last bar starts this much after the first
constexpr Color kOthers{kViolet.r, kViolet.g, kViolet.b, 0.55f};
constexpr Color kDeepRed{0.72f, 0.09f, 0.13f, 1}; // 6 : 1 on the white card
constexpr Color kWell{kViolet.r, kViolet.g, kViolet.b, 0.08f};
constexpr Color kBaseline{kMuted.r, kMuted.g, kMuted.b, 0.6f};

float BarWidth() {
    return (CrowdChart::kWidth - 2 * kPad - kGap * (CrowdChart::kBands - 1)) / CrowdChart::kBands;
}
float EaseOut(float t) {
    const float u = 1 - std::clamp(t, 0.0f, 1.0f);
    return 1 - u * u * u;
}
} // namespace

CrowdChart& CrowdChart::Build(Element& parent) {
    // A faint well behind the bars sets the chart apart from the sentence.
    Element& chart =
        Card(parent, "crowdChart", {1, 0.5f}, {-16 - kWidth / 2, 0}, {kWidth, kHeight}, kWell, 10);
    chart.Image()->raycastTarget = false;
    CrowdChart& c = chart.AddComponent<CrowdChart>();
    const float w = BarWidth();
    for (int i = 0; i < kBands; ++i) {
        Element& bar =
            Card(chart, "crowdBar" + std::to_string(i), {0, 0},
                 {kPad + w / 2 + static_cast<float>(i) * (w + kGap), kBase}, {w, kStub}, kOthers, 4);
        bar.pivot = {0.5f, 0};
        c.bars_.push_back(&bar);
    }
    c.baseline_ = &Card(chart, "crowdBaseline", {0.5f, 0}, {0, kBase}, {kWidth - 2 * kPad, 2}, kBaseline, 1);
    c.dot_ = &Card(chart, "crowdMine", {0, 0}, {0, kBase / 2 - 1}, {7, 7}, kGoldDark, 3.5f);
    for (int i = 0; i < chart.ChildCount(); ++i)
        chart.Child(i).Image()->raycastTarget = false; // taps go to what the panel lies over
    chart.SetActive(false);
    return c;
}

void CrowdChart::Show(const std::array<int, kBands>& counts, int mine, bool still, bool highContrast) {
    mine = std::clamp(mine, 0, kBands - 1);
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const float room = kHeight - kBase - kPad;
    const Color others = highContrast ? kInk : kOthers;
    const Color own = highContrast ? kDeepRed : kGold;
    for (int i = 0; i < kBands; ++i) {
        const float share =
            static_cast<float>(counts[static_cast<std::size_t>(i)]) / static_cast<float>(most);
        target_[static_cast<std::size_t>(i)] = std::max(kStub, share * room);
        bars_[static_cast<std::size_t>(i)]->Image()->color = i == mine ? own : others;
    }
    baseline_->Image()->color = highContrast ? kInk : kBaseline;
    dot_->Image()->color = highContrast ? kInk : kGoldDark;
    dot_->anchoredPosition.x = bars_[static_cast<std::size_t>(mine)]->anchoredPosition.x;
    GetElement().SetActive(true);
    StopAllRoutines();
    growing_ = !still;
    SetHeights(still ? 1.0f : 0.0f);
    if (growing_) StartRoutine(GrowAnim());
}

void CrowdChart::Hide() {
    StopAllRoutines();
    growing_ = false;
    GetElement().SetActive(false);
}

float CrowdChart::BarHeight(int band) const {
    return band < 0 || band >= kBands ? 0 : bars_[static_cast<std::size_t>(band)]->sizeDelta.y;
}

void CrowdChart::SetHeights(float t) {
    for (int i = 0; i < kBands; ++i) {
        const float start = kStagger * static_cast<float>(i) / (kBands - 1);
        const float p = EaseOut((t - start) / (1 - kStagger));
        const float target = target_[static_cast<std::size_t>(i)];
        bars_[static_cast<std::size_t>(i)]->sizeDelta = {BarWidth(), kStub + (target - kStub) * p};
    }
}

// The bars rise from the baseline over kGrowSeconds of game time, left to right.
Routine CrowdChart::GrowAnim() {
    const Clock& clock = GetEngine().GetClock();
    float elapsed = 0;
    while (elapsed < kGrowSeconds) {
        co_await NextFrame();
        elapsed += clock.frameTime;
        SetHeights(elapsed / kGrowSeconds);
    }
    growing_ = false;
}

} // namespace sw
