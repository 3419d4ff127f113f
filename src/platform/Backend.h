#pragma once
// What a platform backend provides: the screen, sound output, drawing and the browser.

#include "platform/Math.h"
#include "platform/TextRequest.h"
#include "platform/Texture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class AudioOutput;
class Engine;

struct ScreenInfo {
    int width = 1080;                // pixels
    int height = 1920;               // pixels
    Rect safeArea{0, 0, 1080, 1920}; // pixels, from the bottom-left
    float pixelRatio = 1;            // pixels per CSS pixel (point)
    bool touch = false;              // a touch screen (a phone or tablet), not a desktop's pointer
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual AudioOutput* Audio() = 0;
    // Draws the element tree as it stands after layout.
    virtual void Render(Engine& engine) = 0;
    // Writes what the screen shows to a PNG; false with a reason when it cannot.
    virtual bool Screenshot(Engine& engine, const std::string& path, std::string& error) = 0;
    // Opens a web address in the user's browser; false when it could not be handed over.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Puts a text on the system clipboard; false where there is none.
    virtual bool CopyText(const std::string& /*text*/) { return false; }
    // Hands a card (a PNG and a line of text) to the player to share. The desktop writes the PNG
    // into the pictures folder under fileName and copies the text; the result says where it went
    // (the file's path) or is empty when the card could not be kept. Where the answer comes later
    // (a share sheet the player may cancel), the result is pending and ShareOutcome gives it once known.
    struct Shared {
        std::string where;
        bool copied = false;    // the text is on the clipboard
        bool shared = false;    // handed to the system's share sheet, which took it
        bool cancelled = false; // the player closed the share sheet: nothing happened
        bool pending = false;   // not known yet: see ShareOutcome
    };
    virtual Shared ShareCard(const std::vector<std::uint8_t>& png, const std::string& text,
                             const std::string& fileName);
    // The outcome of a pending share once it is known (once), else nothing.
    virtual std::optional<Shared> ShareOutcome() { return std::nullopt; }

    // Where ShareCard writes cards instead of the pictures folder (a headless run: its data folder).
    void SetShareFolder(std::string folder) { shareFolder_ = std::move(folder); }
    // A text as pixels, drawn by the renderer the screen's texts are drawn with (white, coverage in
    // alpha), for pictures the game makes itself; unset or nothing where the shell cannot.
    std::function<std::optional<Texture>(const TextRequest&)> textImage;

  private:
    std::string shareFolder_;
};

// The user's pictures folder: XDG_PICTURES_DIR from the environment or from user-dirs.dirs (in
// XDG_CONFIG_HOME, else ~/.config), else ~/Pictures; empty without a home.
std::string PicturesFolder();

} // namespace sw
