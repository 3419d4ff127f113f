#pragma once
// The game's look in one place: colours and small builders for cards, labels and buttons.

#include "platform/Element.h"

#include <functional>
#include <string>

namespace sw::style {

inline constexpr const char* kProductName = "Scratchword"; // the window's title, the house ads' title

inline constexpr Color kBackgroundBottom{0.16f, 0.11f, 0.42f, 1};
inline constexpr Color kBackgroundTop{0.09f, 0.20f, 0.52f, 1};
inline constexpr Color kCard{1, 1, 1, 1};
inline constexpr Color kInk{0.13f, 0.13f, 0.24f, 1}; // dark letters
inline constexpr Color kMuted{0.42f, 0.43f, 0.55f, 1};
inline constexpr Color kGold{1.0f, 0.77f, 0.18f, 1};
inline constexpr Color kGoldDark{0.80f, 0.52f, 0.05f, 1};
inline constexpr Color kGreen{0.18f, 0.70f, 0.36f, 1};
inline constexpr Color kRed{0.90f, 0.24f, 0.26f, 1};
inline constexpr Color kViolet{0.45f, 0.30f, 0.85f, 1};
inline constexpr Color kTeal{0.10f, 0.62f, 0.72f, 1};
inline constexpr Color kShade{0.03f, 0.02f, 0.10f, 0.62f}; // behind dialogs
inline constexpr Color kTranslucent{1, 1, 1, 0.14f};
inline constexpr Color kSlotFace{0.25f, 0.20f, 0.56f, 1};
// The house ads' poster: a night sky, cream on it, a gold of its own, a little warmer than the coins'.
inline constexpr Color kAdNight{0.10f, 0.13f, 0.30f, 1};
inline constexpr Color kAdSky{0.22f, 0.42f, 0.85f, 1};
inline constexpr Color kAdGold{1.00f, 0.78f, 0.20f, 1};
inline constexpr Color kAdCream{1.00f, 0.97f, 0.90f, 1};

// A child placed by its centre relative to the parent's anchor point.
Element& Box(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size);
Element& Card(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
              float radius = 28);
Element& Label(Element& parent, const std::string& name, const std::string& text, float fontSize, Color color,
               TextAlign align = TextAlign::Center);
// A rounded button with a centred label child named name + "Label".
Element& Button(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
                const std::string& text, float fontSize, Color textColor, std::function<void()> onClick = {});
// A gold coin: a circle with a lighter inner disc.
Element& Coin(Element& parent, const std::string& name, float size);
// A padlock drawn from shapes (the font has no lock glyph): shackle ring over a rounded body.
Element& Padlock(Element& parent, const std::string& name, Vec2 anchor, Vec2 pos, float size, Color color);
// A full-screen dimmed layer that blocks taps, with a card in the middle; returns the layer.
Element& Dialog(Element& parent, const std::string& name, Vec2 cardSize, Element** card);

} // namespace sw::style
