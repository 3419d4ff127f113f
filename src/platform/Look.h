#pragma once
// How the scene is drawn beyond what its elements say: the player's comfort choices that change the
// look only, never the game. The draw list and the layout report both read it.
//
//   highContrast  every text brought to 7 : 1 against what is drawn behind it where the colours
//                 allow (4.5 : 1 at worst), every button to 3 : 1
// (Reduced motion is the engine's own flag, which the components follow: Engine::ReducedMotion.)

#include "platform/Color.h"

#include <unordered_map>

namespace sw {

class Element;

struct Look {
    bool highContrast = false;
};

// WCAG 2 relative luminance of a colour's rgb (sRGB), 0..1, and the contrast ratio of two, 1..21.
float RelativeLuminance(Color c);
float ContrastRatio(Color a, Color b);

// The colours an element is drawn with.
struct DrawnColors {
    Color image;                // its image's tint (or a gradient's bottom colour)
    Color imageTop{0, 0, 0, 0}; // a gradient's top colour
    Color text;                 // its text's colour
};
using LookColors = std::unordered_map<const Element*, DrawnColors>;

// The colours of every active element as the engine's look draws them; empty when the look changes
// no colour (then every element is drawn with its own).
LookColors ComputeLookColors(const Look& look, const Element& root);

} // namespace sw
