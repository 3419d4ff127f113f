#include "platform/Look.h"

#include "platform/Element.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sw {

namespace {

constexpr float kTextContrast = 7;       // what texts are brought to where the colours allow (4.5 at worst)
constexpr float kControlContrast = 3.2f; // buttons against what lies behind them (3 : 1, with a margin)

float Linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// The least step from c towards white or black (whichever stands out more from back) that reaches the
// target contrast; pure white or black when it cannot be reached.
Color Reach(Color c, Color back, float target) {
    const float alpha = c.a;
    c.a = 1;
    if (ContrastRatio(c, back) >= target) return c.WithAlpha(alpha);
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const Color end = ContrastRatio(white, back) >= ContrastRatio(black, back) ? white : black;
    if (ContrastRatio(end, back) < target) return end.WithAlpha(alpha);
    float lo = 0, hi = 1;
    for (int i = 0; i < 16; ++i) {
        const float mid = (lo + hi) / 2;
        (ContrastRatio(Mix(c, end, mid), back) >= target ? hi : lo) = mid;
    }
    return Mix(c, end, hi).WithAlpha(alpha);
}

// Walks the tree in paint order, keeping what has been painted, so that each text and button is
// judged against what is drawn behind its centre.
struct ContrastWalk {
    LookColors& out;
    struct Painted {
        Rect rect;
        Color color, top;
        bool textured;
    };
    std::vector<Painted> painted;

    Color Behind(Vec2 p) const {
        Color c{0, 0, 0, 1};
        for (const Painted& e : painted) {
            if (p.x < e.rect.x || p.x > e.rect.XMax() || p.y < e.rect.y || p.y > e.rect.YMax()) continue;
            Color col = e.textured ? Color{0.5f, 0.5f, 0.5f, e.color.a} : e.color;
            float a = col.a;
            if (e.top.a > 0 && !e.textured) {
                const float f = e.rect.height > 0 ? (p.y - e.rect.y) / e.rect.height : 0;
                col = Mix(col, e.top, f);
                a += (e.top.a - a) * f;
            }
            c = Mix(c, col, std::clamp(a, 0.0f, 1.0f));
        }
        return c;
    }

    void Walk(const Element& e) {
        if (!e.ActiveSelf()) return;
        DrawnColors drawn;
        const Rect r = e.RootRect();
        const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        if (const ImagePart* img = e.Image()) {
            drawn.image = img->color;
            drawn.imageTop = img->gradientTop;
            const bool textured = img->sprite && img->sprite->texture;
            if (!textured && e.Button() && img->color.a > 0) {
                // A control: solid, and apart from what lies behind it.
                const Color back = Behind(centre);
                drawn.image = Reach(Mix(back, img->color, img->color.a), back, kControlContrast);
                drawn.imageTop = {0, 0, 0, 0};
            }
            if (drawn.image.a > 0 || drawn.imageTop.a > 0)
                painted.push_back({r, drawn.image, drawn.imageTop, textured});
        }
        if (const TextPart* t = e.Text()) {
            drawn.text = Reach(t->color, Behind(centre), kTextContrast);
            if (t->color.a >= 0.5f) drawn.text.a = 1; // a dimmed text is shown whole
        }
        out[&e] = drawn;
        for (int i = 0; i < e.ChildCount(); ++i)
            Walk(e.Child(i));
    }
};

} // namespace

float RelativeLuminance(Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float ContrastRatio(Color a, Color b) {
    const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

LookColors ComputeLookColors(const Look& look, const Element& root) {
    LookColors out;
    if (!look.highContrast) return out;
    ContrastWalk walk{out, {}};
    walk.Walk(root);
    return out;
}

} // namespace sw
