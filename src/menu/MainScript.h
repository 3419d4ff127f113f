#pragma once
// The menu controller: on its first frame it settles the sound switch, refreshes the pack tiles,
// writes every menu text in the current language and lays out the pack grid for the screen. It also
// carries the settings (sound, language, the two web pages) and the unlock dialog of locked packs.

#include "platform/Backend.h"
#include "platform/Component.h"
#include "platform/Parts.h"

#include <string>
#include <vector>

namespace sw {

class Element;
class SoundSystem;

class MainScript : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    // Every label is an element with a text part; the image element has an image part.
    Element* content = nullptr;                   // the pack grid (a grid layout); its children are the tiles
    Element* unlockMenu = nullptr;                // the unlock dialog: child 0 is its body
    Element* buyCoinsMenu = nullptr;              // the coins panel (a rewarded video earns coins there)
    Element* menuText = nullptr;                  // the menu screen's title
    Element* settingsText = nullptr;              // the settings panel's title
    Element* settingsSounds = nullptr;            // the sound switch's label
    Element* settingsLanguage = nullptr;          // the language setting's label
    Element* settingsRateApp = nullptr;           // the rate-the-game button's label
    Element* settingsVkGroup = nullptr;           // the group-page button's label
    Element* buycoinsText = nullptr;              // the coins panel's title
    Element* buycoinsDescriptionText = nullptr;   // the coins panel's description
    Element* hintDescription1Text = nullptr;      // the one-letter hint's description
    Element* hintDescription2Text = nullptr;      // the whole-word hint's description
    std::vector<Element*> hintText;               // hint-dialog titles
    std::vector<Element*> yesText;                // yes-button labels
    std::vector<Element*> noText;                 // no-button labels
    std::vector<Element*> continueText;           // continue-button labels
    Element* unlockDescriptionText = nullptr;     // the unlock dialog's description
    Element* endPackText = nullptr;               // title of the panel after a pack's last level
    Element* endPackDescriptionText = nullptr;    // that panel's description
    Element* endPackBonusText = nullptr;          // that panel's bonus label
    Element* languageText = nullptr;              // the current language's name in the settings
    Element* languageImage = nullptr;             // the current language's flag in the settings
    std::vector<SpriteRef> languageSprites;       // one flag per language index
    Element* dailyBonusText = nullptr;            // the daily bonus panel's title
    Element* dailyBonusDescriptionText = nullptr; // the daily bonus panel's description
    Element* quitText = nullptr;                  // the quit question's title
    SoundSystem* audioMixer = nullptr;            // the mixer whose "sounds" volume (dB) the switch drives;
                                                  // null means the engine's own
    Element* languageMenu = nullptr;              // the language menu; a choice closes it
    std::vector<Element*> languageChoices;        // its buttons: choice i picks language index i
    std::string vkUrl;                            // the game's group page (a setting of the build)
    std::string rateUrl;                          // the game's page in the app store (a setting of the build)
    // The numbers the counted texts say, from the parts that pay or charge them.
    int hint1Coins = 0;     // price of the one-letter hint
    int hint2Coins = 0;     // price of the whole-word hint
    int videoCoins = 0;     // what a watched video pays
    int packBonusCoins = 0; // what a completed pack pays
    int dailyCoins = 0;     // the daily bonus

    static constexpr float tileWidth = 200;      // a pack tile's width, canvas units
    static constexpr float referenceWidth = 720; // the canvas's reference resolution, canvas units
    static constexpr float referenceHeight = 1280;

    // --- Operations -----------------------------------------------------------------
    void OnCreate() override;     // binds the language menu's choices
    void OnFirstFrame() override; // sound default, pack tiles, texts, grid layout

    // Toggles the sound setting when change is true, then applies it to the mixer and the label.
    void SetSounds(bool change);
    // Stores the language index and rewrites every menu text.
    void ChangeLanguage(int languageId);
    // Writes every menu text, the sound label and every tile's name in the current language.
    void UpdateLanguage();
    void OpenVK();      // the group page, in the browser
    void OpenRateApp(); // the app store's page, in the browser
    // Refreshes every pack tile from the stored progress.
    void UpdateAllPacks();
    // Fills the unlock dialog with a locked pack's name, picture and need, and shows it.
    void OpenUnlockMenu(std::string packName, SpriteRef packImage, int minUnlock);

    // The pack grid's layout for a screen, in canvas units.
    struct GridLayout {
        float width = 0; // usable width w
        int columns = 0; // tiles per row b
        int gap = 0;     // gap c: spacing both ways and the top padding
        int bottomPadding = 0;
    };
    // canvasScale is SetCanvasBounds::scale: 1 when the canvas follows the screen's height.
    static GridLayout ComputeGridLayout(const ScreenInfo& screen, int canvasScale);

    // --- Read-only state ------------------------------------------------------------
    const GridLayout& Layout() const { return layout_; } // as applied last

    // The screen turned or was resized: the pack grid is laid out again for the new stage.
    void ScreenChanged() { LayOutGrid(); }

  private:
    SoundSystem& Mixer();
    void LayOutGrid();
    void OpenAddress(const std::string& url, const char* what);

    GridLayout layout_;
};

} // namespace sw
