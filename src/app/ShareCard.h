#pragma once
// The share card of a solved level, from the next-level panel's shareButton (or, after a pack's last
// level, the win panel's winShareButton): a PNG with the game's name over the picture as the player
// left it (still covered where they never scratched, so it spoils nothing), over a band that says
// the pack and the level, the ink they had left against the crowd's figure when there is one (in
// words and as a bar with a mark) and the coins, in the player's language and drawn by the game's
// own text renderer; and one line of text in the player's language. The backend hands both on (the desktop:
// the pictures folder and the clipboard; the browser: the Web Share API, else the clipboard and a download)
// and the panel says where.

#include "app/SceneElements.h"
#include "app/SceneWiring.h"
#include "platform/Backend.h"
#include "platform/Element.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class Engine;
class Texture;

class ShareCard {
  public:
    static constexpr int kBand = 220;  // pixels under the picture: pack and level, ink and crowd, coins
    static constexpr int kHeader = 80; // pixels over the picture: the game's name

    // What the card says, each in the player's language; drawn only where the shell draws text.
    struct Texts {
        std::string name;  // the game's name
        std::string title; // the pack and the level
        std::string ink;   // the ink left, and the crowd's figure when there is one
        std::string coins; // the coins, a counted text
    };
    using TextImage = std::function<std::optional<Texture>(const TextRequest&)>;

    ShareCard(Engine& engine, const SceneElements& elements, const SceneComponents& components);

    // Builds the buttons and message lines on the next-level panel and the win panel.
    void Build();
    // Makes the card of the level just solved and hands it on.
    void Share();
    // Before each frame: the button's label in the current language; the message goes with the panel.
    void BeforeFrame();

    // The card's picture: cover over picture pixel by pixel (both sampled to the picture's size),
    // then the band. Either texture may be missing.
    static Texture Compose(const Texture* picture, const Texture* cover, float ink, float crowd, int coins,
                           const Texts& texts = {}, const TextImage& draw = nullptr);
    // The line of text, from a template of the language table; coins is already a counted text.
    static std::string Line(const std::string& format, const std::string& crowdFormat,
                            const std::string& pack, int level, int ink, int crowd, const std::string& coins);

    const std::string& LastText() const { return lastText_; }
    const std::string& LastWhere() const { return lastWhere_; }
    // What the panel says became of the card (empty while the share sheet is open, or after a cancel).
    std::string LastSaid() const;

  private:
    // The panel's line for what became of the card.
    void Say(const Backend::Shared& shared);
    void OneSize(Element& first, Element& second);

    Engine& engine_;
    const SceneElements& e_;
    const SceneComponents& c_;
    Element* message_ = nullptr;    // under the next-level panel's buttons
    Element* winMessage_ = nullptr; // on the win panel
    Element* saidOn_ = nullptr;     // the message line of the panel the last card came from
    std::string lastText_, lastWhere_;
    bool pending_ = false;                                           // the share sheet has not answered yet
    std::map<const Element*, std::pair<std::string, float>> fitted_; // a row's texts and their one size
    std::map<const Element*, float> designSizes_;                    // each label's own size
};

} // namespace sw
