#pragma once
// The share card of a solved level, from the next-level panel's shareButton: a PNG of the picture as
// the player left it (still covered where they never scratched, so it spoils nothing) over a band
// with the ink they had left, the crowd's figure and the coins, and one line of text in the
// player's language. The backend hands both on (the desktop: the pictures folder and the clipboard;
// the browser: the Web Share API, else the clipboard and a download) and the panel says where.

#include "app/SceneElements.h"
#include "app/SceneWiring.h"
#include "platform/Backend.h"
#include "platform/Element.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

class Engine;
class Texture;

class ShareCard {
  public:
    static constexpr int kBand = 128; // pixels under the picture for the ink, the crowd and the coins

    ShareCard(Engine& engine, const SceneElements& elements, const SceneComponents& components);

    // Builds the button and the message line on the next-level panel.
    void Build();
    // Makes the card of the level just solved and hands it on.
    void Share();
    // Before each frame: the button's label in the current language; the message goes with the panel.
    void BeforeFrame();

    // The card's picture: cover over picture pixel by pixel (both sampled to the picture's size),
    // then the band. Either texture may be missing.
    static Texture Compose(const Texture* picture, const Texture* cover, float ink, float crowd, int coins);
    // The line of text, from a template of the language table; coins is already a counted text.
    static std::string Line(const std::string& format, const std::string& crowdFormat,
                            const std::string& pack, int level, int ink, int crowd, const std::string& coins);

    const std::string& LastText() const { return lastText_; }
    const std::string& LastWhere() const { return lastWhere_; }
    // What the panel says became of the card (empty while the share sheet is open, or after a cancel).
    std::string LastSaid() const { return message_ ? message_->Text()->text : std::string(); }

  private:
    // The panel's line for what became of the card.
    void Say(const Backend::Shared& shared);

    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
    Element* message_ = nullptr;
    std::string lastText_, lastWhere_;
    bool pending_ = false; // the share sheet has not answered yet
};

} // namespace sw
