/*
 * Keeps the menu's visible state in step with the stored preferences: the operations write a
 * setting first, then redraw from what is stored, so labels, tiles and mixer read the same values.
 * Pack tiles are reached as children of the content element, and a tap on a locked tile comes back
 * here through OpenUnlockMenu. Elements the scene leaves null are skipped, so a partly filled
 * scene still runs.
 */
#include "menu/MainScript.h"

#include "menu/PackParam.h"
#include "platform/Engine.h"
#include "platform/SetCanvasBounds.h"
#include "state/LangSystem.h"
#include "state/PluralRule.h"
#include "state/PrefKeys.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

// Does nothing for a null element or one without a text part, so callers need no checks of their
// own.
void SetText(Element* label, const std::string& text) {
    if (label && label->Text()) label->Text()->text = text;
}

void SetTexts(const std::vector<Element*>& labels, const std::string& text) {
    for (Element* e : labels)
        SetText(e, text);
}

// The tile component of each child of the pack grid, in child order.
template <class F> void ForEachTile(Element* grid, F&& f) {
    // Children without a PackParam are passed over, so the grid may hold other elements too.
    if (!grid) return;
    for (int i = 0; i < grid->ChildCount(); ++i)
        if (PackParam* p = grid->Child(i).GetComponent<PackParam>()) f(*p);
}

} // namespace

SoundSystem& MainScript::Mixer() {
    return audioMixer ? *audioMixer : GetEngine().Sound();
}

void MainScript::OnCreate() {
    for (size_t i = 0; i < languageChoices.size(); ++i) {
        ButtonPart* b = languageChoices[i] ? languageChoices[i]->Button() : nullptr;
        if (!b) continue;
        // The index is copied into the handler, so an empty entry in the list is skipped without
        // shifting the languages after it. The handler also holds this controller's pointer, so
        // the controller must outlive the buttons' use of it.
        b->onClick = [this, g = static_cast<int>(i)] {
            ChangeLanguage(g);
            if (languageMenu) languageMenu->SetActive(false);
        };
    }
}

void MainScript::OnFirstFrame() {
    Preferences& prefs = GetEngine().Prefs();
    // An absent setting reads 0, which the toggle turns into 1: sound starts on.
    if (!prefs.HasKey(PrefKeys::kSounds)) SetSounds(true);
    // UpdateLanguage also calls SetSounds(false), which is how a setting stored in an earlier run
    // reaches the mixer at start.
    UpdateAllPacks();
    UpdateLanguage();
    LayOutGrid();
}

void MainScript::SetSounds(bool change) {
    Preferences& prefs = GetEngine().Prefs();
    int v = prefs.GetInt(PrefKeys::kSounds);
    if (change) {
        // Swaps 0 and 1.
        v = std::abs(v - 1);
        prefs.SetInt(PrefKeys::kSounds, v);
    }
    // A damaged value (2, -7, ...) would ask the mixer for a gain above full volume; it is held to
    // the switch's own range, silent to full.
    float db = std::clamp(static_cast<float>(v) * 80.0f - 80.0f, -80.0f, 0.0f);
    // A stored 0 gives -80 dB and 1 gives 0 dB.
    Mixer().SetMixerFloat("sounds", db);

    // The label changes only for 0 or 1; with another stored value it keeps the text it had.
    const int g = prefs.GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;
    if (v == 1)
        SetText(settingsSounds, LangSystem::Text(t.settingsSoundsOn, g));
    else if (v == 0)
        SetText(settingsSounds, LangSystem::Text(t.settingsSoundsOff, g));
}

void MainScript::ChangeLanguage(int languageId) {
    // Stored before the two refreshes, because both read the language back from the preferences.
    GetEngine().Prefs().SetInt(PrefKeys::kLanguage, languageId);
    UpdateAllPacks(); // the tiles' percentages follow the language's percent sign
    UpdateLanguage();
}

void MainScript::UpdateLanguage() {
    const int g = GetEngine().Prefs().GetInt(PrefKeys::kLanguage);
    const lang& t = LangSystem::lng;

    // An index without a flag clears the picture instead of reading past the list.
    if (languageImage && languageImage->Image())
        languageImage->Image()->sprite = g >= 0 && static_cast<size_t>(g) < languageSprites.size()
                                             ? languageSprites[static_cast<size_t>(g)]
                                             : nullptr;
    SetText(languageText, LangSystem::Text(t.language, g));

    SetText(menuText, LangSystem::Text(t.menuText, g));
    SetText(settingsText, LangSystem::Text(t.settingsText, g));
    SetText(settingsLanguage, LangSystem::Text(t.settingsLanguage, g));
    SetText(settingsRateApp, LangSystem::Text(t.settingsRateApp, g));
    SetText(settingsVkGroup, LangSystem::Text(t.settingsVkGroup, g));
    SetText(buycoinsText, LangSystem::Text(t.buycoinsText, g));
    // The counted texts read the coin fields at the moment of this call, so those must be set
    // before the first frame; a later change shows at the next language update.
    SetText(buycoinsDescriptionText,
            CountedText(LangSystem::Text(t.buycoinsDescriptionText, g), g, videoCoins));
    SetText(hintDescription1Text, CountedText(LangSystem::Text(t.hintDescription1Text, g), g, hint1Coins));
    SetText(hintDescription2Text, CountedText(LangSystem::Text(t.hintDescription2Text, g), g, hint2Coins));
    SetTexts(hintText, LangSystem::Text(t.hintText, g));
    SetTexts(yesText, LangSystem::Text(t.yesText, g));
    SetTexts(noText, LangSystem::Text(t.noText, g));
    SetTexts(continueText, LangSystem::Text(t.continueText, g));

    // Passing false leaves the setting as it is and rewrites the switch's label in the new
    // language, applying the volume again on the way.
    SetSounds(false);
    ForEachTile(content, [g](PackParam& p) { p.ChangeLanguage(g); });

    SetText(unlockDescriptionText, LangSystem::Text(t.unlockDescription, g));
    SetText(endPackText, LangSystem::Text(t.endPackText, g));
    SetText(endPackDescriptionText, LangSystem::Text(t.endPackDescription, g));
    SetText(endPackBonusText, CountedText(LangSystem::Text(t.endPackBonus, g), g, packBonusCoins));
    SetText(dailyBonusText, LangSystem::Text(t.dailyBonusText, g));
    SetText(quitText, LangSystem::Text(t.quitText, g));
    SetText(dailyBonusDescriptionText,
            CountedText(LangSystem::Text(t.dailyBonusDescription, g), g, dailyCoins));
}

void MainScript::OpenVK() {
    OpenAddress(vkUrl, "group page");
}

void MainScript::OpenRateApp() {
    OpenAddress(rateUrl, "app store page");
}

void MainScript::OpenAddress(const std::string& url, const char* what) {
    Log& log = GetEngine().GetLog();
    // Only web addresses go to the browser: a mistyped setting must not open a local file or
    // hand some other scheme to whatever handles it.
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    // Tested before the scheme, since an empty address would fail that test too and be logged as a
    // wrong setting rather than an absent one.
    if (url.empty()) {
        log.Write(std::string("no web address set for the ") + what);
        return;
    }
    if (!web) {
        log.Write(std::string("the ") + what + " setting is not a web address; not opened");
        return;
    }
    if (!GetEngine().GetBackend().OpenUrl(url))
        log.Write(std::string("could not open the ") + what + ": " + url);
}

void MainScript::UpdateAllPacks() {
    // Read once, so every tile is judged against the same count.
    const int completeLevels = GetEngine().Prefs().GetInt(PrefKeys::kComplete);
    ForEachTile(content, [completeLevels](PackParam& p) { p.UpdatePack(completeLevels); });
}

// Relies on the dialog's child order: in the body, child 0 is the name and child 2 a group whose
// child 1 is the picture and child 2 the progress, such as "12/30". A missing child skips its own
// part, and the dialog is shown even so.
void MainScript::OpenUnlockMenu(std::string packName, SpriteRef packImage, int minUnlock) {
    if (!unlockMenu) return;
    unlockMenu->SetActive(true);
    if (unlockMenu->ChildCount() < 1) return;
    Element& body = unlockMenu->Child(0);
    if (body.ChildCount() > 0) SetText(&body.Child(0), packName);
    if (body.ChildCount() > 2) {
        Element& group = body.Child(2);
        if (group.ChildCount() > 1 && group.Child(1).Image())
            group.Child(1).Image()->sprite = std::move(packImage);
        if (group.ChildCount() > 2)
            SetText(&group.Child(2), std::to_string(GetEngine().Prefs().GetInt(PrefKeys::kComplete)) + "/" +
                                         std::to_string(minUnlock));
    }
}

// Fits as many whole tiles as the width allows and shares the rest out as gaps. At width 720 that
// is 3 tiles with 120 left, giving 4 gaps of 30. A 1536 by 2048 screen with canvasScale 1 is 960
// wide: 4 tiles, 160 left, gaps of 32.
MainScript::GridLayout MainScript::ComputeGridLayout(const ScreenInfo& screen, int canvasScale) {
    GridLayout l;
    l.width = referenceWidth;
    // A canvas that follows the screen's height is as wide as the screen's shape makes it.
    if (canvasScale == 1 && screen.height > 0)
        l.width = referenceHeight / static_cast<float>(screen.height) * static_cast<float>(screen.width);
    l.columns = std::max(0, static_cast<int>(std::floor(l.width / tileWidth)));
    const float free = l.width - static_cast<float>(l.columns * static_cast<int>(tileWidth));
    // There is one gap more than there are columns, counting both outer edges; the added one also
    // keeps the divisor above zero when no tile fits.
    l.gap = Nearest(free / static_cast<float>(l.columns + 1));
    const float safeBottom =
        screen.width > 0 ? screen.safeArea.y * referenceWidth / static_cast<float>(screen.width) : 0.0f;
    // The last row must clear the screen's unsafe bottom edge: with a gap of 30, an inset of 60
    // pixels on a screen 1080 wide becomes 40 units, and 40 wins.
    l.bottomPadding = std::max(l.gap, Nearest(safeBottom));
    return l;
}

void MainScript::LayOutGrid() {
    // Without a SetCanvasBounds instance the scale is 0, which selects the reference width.
    const int scale = SetCanvasBounds::Instance ? SetCanvasBounds::Instance->scale : 0;
    // Stored before the grid is checked, so Layout() gives the current figures even when there is
    // no grid to apply them to.
    layout_ = ComputeGridLayout(GetEngine().Stage(), scale);
    if (!content || !content->Grid()) return;
    GridLayoutPart& grid = *content->Grid();
    grid.spacing = {static_cast<float>(layout_.gap), static_cast<float>(layout_.gap)};
    grid.padding.top = layout_.gap;
    grid.padding.bottom = layout_.bottomPadding;
    // The column count the layout was worked out for, so rounding in the grid cannot drop one.
    grid.columnCount = layout_.columns;
}

} // namespace sw
