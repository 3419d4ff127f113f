// The scene's panels: settings, language menu, coins, unlock dialog, daily bonus, win panel, shared top
// bar with the coin counter, flying coins and the fade overlay. Panels start hidden.
#include "app/SceneBuilder.h"

#include "app/OutsideTap.h"
#include "level/SceneStyle.h"
#include "services/Admob.h"
#include "state/LangSystem.h"

#include <iterator>

namespace sw {

using namespace style;

namespace {
// Each language by its own name, in language-index order.
const char* const kLanguageNames[] = {"Русский",          "English",  "Español",    "Português",
                                      "Bahasa Indonesia", "Français", "Nederlands", "Italiano"};
static_assert(std::size(kLanguageNames) == LangSystem::kLanguageCount);

// A thin dark edge behind a flag in a box of this side (the flag pictures are 3 : 2.2 with round
// corners, centred): a white band (Russia, Indonesia) still shows its edge on a light row.
void FlagOutline(Element& parent, const std::string& name, Vec2 pos, float side) {
    constexpr float kFlagHeight = 94.0f / 128.0f, kEdge = 2;
    Element& edge = Card(parent, name, {0, 0.5f}, pos, {side + 2 * kEdge, side * kFlagHeight + 2 * kEdge},
                         kInk.WithAlpha(0.3f), side * 0.11f + kEdge);
    edge.Image()->raycastTarget = false;
}

Element& CloseButton(Element& card, const std::string& name) {
    Element& b = Button(card, name, {1, 1}, {-46, -46}, {72, 72}, {0.93f, 0.93f, 0.97f, 1}, "×", 48, kMuted);
    b.Button()->onClick = [&layer = *card.Parent()] { layer.SetActive(false); };
    return b;
}

Element& Title(Element& card, const std::string& name, float fromTop, float height = 70, float size = 44) {
    Element& box = Box(card, name + "Box", {0.5f, 1}, {0, -fromTop}, {card.sizeDelta.x - 150, height});
    return Label(box, name, "", size, kInk);
}

Element& Paragraph(Element& card, const std::string& name, float fromTop, float height) {
    Element& box =
        Box(card, name + "Box", {0.5f, 1}, {0, -fromTop - height / 2}, {card.sizeDelta.x - 70, height});
    return Label(box, name, "", 30, kMuted);
}
} // namespace

void SceneBuilder::BuildPanels(Element& parent) {
    BuildTopBar(parent);
    BuildSettings(parent);
    BuildLanguageMenu(parent);
    BuildCoinsPanel(parent);
    BuildUnlockMenu(parent);
    BuildDailyBonus(parent);
    BuildWinPanel(parent);
    BuildQuitPanel(parent);
    BuildFlyingCoins(parent);
    BuildSaveNotice(parent);
    BuildFade();
}

void SceneBuilder::BuildTopBar(Element& parent) {
    // Shared top bar: the coin counter (with its coin, the target of the flying coins).
    e_.coinsCounter = &Card(parent, "coinsButton", {1, 1}, {-130, -60}, {220, 84}, kTranslucent, 42);
    e_.coinsCounter->AddButton();
    e_.panelCoin = &Coin(*e_.coinsCounter, "panelCoin", 58);
    e_.panelCoin->anchorMin = e_.panelCoin->anchorMax = {0, 0.5f};
    e_.panelCoin->anchoredPosition = {44, 0};
    // The figure keeps clear of the coin even when a long balance shrinks it to the box's width.
    e_.moneyText = &Box(*e_.coinsCounter, "moneyText", {0.5f, 0.5f}, {28, 0}, {112, 70});
    e_.moneyText->AddText().fontSize = 40;
    e_.moneyText->Text()->color = kCard;
    e_.settingsButton =
        &Button(*e_.menuPanel, "settingsButton", {0, 1}, {64, -60}, {92, 92}, kTranslucent, "", 0, kCard);
    Element& settingsButton = *e_.settingsButton;
    for (int i = 0; i < 3; ++i) {
        // Three bars: the usual settings icon, drawn rather than taken from the font.
        Element& bar = Card(settingsButton, "settingsBar" + std::to_string(i), {0.5f, 0.5f},
                            {0, 16.0f - i * 16}, {44, 7}, kCard, 3.5f);
        bar.Image()->raycastTarget = false;
    }
}

void SceneBuilder::BuildSettings(Element& parent) {
    // Settings.
    Element* card = nullptr;
    e_.settingsPanel = &Dialog(parent, "settingsPanel", {600, 1100}, &card);
    e_.labels.settingsTitle = &Title(*card, "settingsTitle", 70);
    CloseButton(*card, "settingsClose");
    e_.soundSwitch = &Button(*card, "soundSwitch", {0.5f, 1}, {0, -190}, {480, 100}, kGreen, "", 34, kCard);
    e_.labels.soundLabel = &e_.soundSwitch->Child(0);
    e_.languageButton = &Button(*card, "languageButton", {0.5f, 1}, {0, -310}, {480, 100},
                                {0.93f, 0.93f, 0.97f, 1}, "", 0, kInk);
    Element& langRow = *e_.languageButton;
    FlagOutline(langRow, "languageFlagEdge", {60, 0}, 64);
    Element& flag = Box(langRow, "languageFlag", {0, 0.5f}, {60, 0}, {64, 64});
    flag.AddImage().raycastTarget = false;
    flag.Image()->preserveAspect = true;
    e_.labels.languageFlag = &flag;
    Element& langText = Box(langRow, "languageNameBox", {0.5f, 0.5f}, {40, 14}, {330, 44});
    e_.labels.languageName = &Label(langText, "languageName", "", 32, kInk, TextAlign::Left);
    Element& langLabelBox = Box(langRow, "languageLabelBox", {0.5f, 0.5f}, {40, -24}, {330, 30});
    e_.labels.languageLabel = &Label(langLabelBox, "settingsLanguage", "", 22, kMuted, TextAlign::Left);
    // The comfort switches; their labels and colours follow their state (app/ComfortLayout).
    e_.largeTilesSwitch =
        &Button(*card, "largeTilesSwitch", {0.5f, 1}, {0, -425}, {480, 92}, kGreen, "", 30, kCard);
    e_.contrastSwitch =
        &Button(*card, "contrastSwitch", {0.5f, 1}, {0, -532}, {480, 92}, kGreen, "", 30, kCard);
    e_.motionSwitch = &Button(*card, "motionSwitch", {0.5f, 1}, {0, -639}, {480, 92}, kGreen, "", 30, kCard);
    e_.rateButton = &Button(*card, "rateButton", {0.5f, 1}, {0, -760}, {480, 96}, kViolet, "", 30, kCard);
    e_.labels.rateLabel = &e_.rateButton->Child(0);
    e_.groupButton = &Button(*card, "groupButton", {0.5f, 1}, {0, -880}, {480, 96}, kViolet, "", 30, kCard);
    e_.labels.groupLabel = &e_.groupButton->Child(0);
}

void SceneBuilder::BuildLanguageMenu(Element& parent) {
    // Language menu: one choice per language, under its close control; a tap outside the card closes it too.
    Element* card = nullptr;
    e_.languageMenu = &Dialog(parent, "languageMenu", {600, 980}, &card);
    CloseButton(*card, "languageClose");
    e_.languageMenu->AddComponent<OutsideTap>().card = card;
    for (int i = 0; i < LangSystem::kLanguageCount; ++i) {
        Element& b = Button(*card, "language:" + std::to_string(i), {0.5f, 1}, {0, -150 - i * 104.0f},
                            {500, 92}, {0.93f, 0.93f, 0.97f, 1}, kLanguageNames[i], 32, kInk);
        FlagOutline(b, "flagEdge:" + std::to_string(i), {52, 0}, 56);
        Element& f = Box(b, "flag:" + std::to_string(i), {0, 0.5f}, {52, 0}, {56, 56});
        f.AddImage().raycastTarget = false;
        f.Image()->sprite = assets_.Picture("flags/" + std::to_string(i) + ".png", engine_.GetLog());
        f.Image()->preserveAspect = true;
        // The name centred in the room right of the flag.
        b.Child(0).SetOffsetMin({90, 0});
        b.Child(0).SetOffsetMax({-24, 0});
        e_.languageChoices.push_back(&b);
    }
}

void SceneBuilder::BuildCoinsPanel(Element& parent) {
    // Coins panel with the rewarded video.
    Element* card = nullptr;
    e_.buyCoinsPanel = &Dialog(parent, "buyCoinsPanel", {600, 560}, &card);
    e_.labels.buyTitle = &Title(*card, "buycoinsText", 70);
    CloseButton(*card, "buyCoinsClose");
    e_.labels.buyDescription = &Paragraph(*card, "buycoinsDescriptionText", 130, 140);
    e_.buyCoin = &Coin(*card, "buyCoin", 96);
    e_.buyCoin->anchoredPosition = {0, -52};
    // Said in the coin's place when no video can be shown.
    Element& note = Box(*card, "videoMessageBox", {0.5f, 0.5f}, {0, -52}, {520, 100});
    e_.videoMessage = &Label(note, "videoMessage", "", 30, kRed);
    note.SetActive(false);
    e_.watchVideo = &Button(*card, "watchVideo", {0.5f, 0}, {0, 90}, {420, 104}, kGreen,
                            "+" + std::to_string(Admob::rewardCoins), 40, kCard);
}

void SceneBuilder::BuildUnlockMenu(Element& parent) {
    // Unlock dialog: body (child 0) -> name (0), description (1), group (2) -> lock (0), picture (1), count
    // (2).
    Element* card = nullptr;
    e_.unlockMenu = &Dialog(parent, "unlockMenu", {560, 640}, &card);
    Element& nameBox = Box(*card, "unlockName", {0.5f, 1}, {0, -70}, {400, 70});
    nameBox.AddText().fontSize = 42;
    nameBox.Text()->color = kInk;
    Element& desc = Box(*card, "unlockDescriptionBox", {0.5f, 1}, {0, -170}, {480, 110});
    e_.labels.unlockDescription = &desc;
    desc.AddText().fontSize = 28;
    desc.Text()->color = kMuted;
    Element& grp = Box(*card, "unlockGroup", {0.5f, 0}, {0, 210}, {480, 280});
    Padlock(grp, "unlockLock", {0.5f, 1}, {0, -34}, 52, kMuted);
    Element& pic = Box(grp, "unlockPicture", {0.5f, 0.5f}, {0, 10}, {160, 160});
    pic.AddImage().raycastTarget = false;
    pic.Image()->preserveAspect = true;
    Element& count = Box(grp, "unlockCount", {0.5f, 0}, {0, 20}, {300, 50});
    count.AddText().fontSize = 40;
    count.Text()->color = kInk;
    CloseButton(*card, "unlockClose");
}

void SceneBuilder::BuildDailyBonus(Element& parent) {
    // Daily bonus.
    Element* card = nullptr;
    e_.daylyCoinsPanel = &Dialog(parent, "daylyCoinsPanel", {600, 600}, &card);
    e_.labels.dailyTitle = &Title(*card, "dailyBonusText", 70);
    e_.labels.dailyDescription = &Paragraph(*card, "dailyBonusDescriptionText", 130, 130);
    Coin(*card, "dailyCoin", 120).anchoredPosition = {0, -20};
    e_.dailyBonusClaim =
        &Button(*card, "dailyBonusClaim", {0.5f, 0}, {0, 90}, {420, 104}, kGreen, "", 40, kCard);
    e_.labels.continueLabels.push_back(&e_.dailyBonusClaim->Child(0));
}

void SceneBuilder::BuildWinPanel(Element& parent) {
    // Win panel after a pack's last level.
    // As wide as the crowd panel of the level end under it, so nothing of that sticks out.
    Element* card = nullptr;
    e_.winPanel = &Dialog(parent, "winPanel", {680, 640}, &card);
    e_.labels.endPackTitle = &Title(*card, "endPackText", 80, 80, 48);
    e_.labels.endPackDescription = &Paragraph(*card, "endPackDescriptionText", 150, 150);
    // The coin, then the bonus beside it on one line: the row is centred as a whole.
    Coin(*card, "winCoin", 80).anchoredPosition = {-230, -30};
    Element& bonusBox = Box(*card, "endPackBonusBox", {0.5f, 0.5f}, {50, -30}, {440, 80});
    e_.labels.endPackBonus = &Label(bonusBox, "endPackBonusText", "", 40, kGoldDark, TextAlign::Left);
    e_.winButton = &Button(*card, "winButton", {0.5f, 0}, {0, 90}, {420, 104}, kGreen, "", 40, kCard);
    e_.labels.continueLabels.push_back(&e_.winButton->Child(0));
}

void SceneBuilder::BuildQuitPanel(Element& parent) {
    // The question before the game closes (Escape on the menu of the desktop).
    Element* card = nullptr;
    e_.quitPanel = &Dialog(parent, "quitPanel", {560, 330}, &card);
    e_.labels.quitTitle = &Title(*card, "quitText", 80, 90, 44);
    e_.quitYes = &Button(*card, "quitYes", {0.5f, 0}, {-130, 90}, {220, 104}, kRed, "", 40, kCard);
    e_.labels.yesLabels.push_back(&e_.quitYes->Child(0));
    e_.quitNo = &Button(*card, "quitNo", {0.5f, 0}, {130, 90}, {220, 104}, kGreen, "", 40, kCard);
    e_.labels.noLabels.push_back(&e_.quitNo->Child(0));
    e_.quitNo->Button()->onClick = [&panel = *e_.quitPanel] { panel.SetActive(false); };
    e_.quitYes->Button()->onClick = [&engine = engine_] { engine.AskToQuit(); };
}

void SceneBuilder::BuildFlyingCoins(Element& parent) {
    // Flying reward coins, above both screens.
    Element& flyLayer = parent.AddChild("coinLayer");
    flyLayer.Stretch();
    for (int i = 0; i < 6; ++i) {
        Element& c = Coin(flyLayer, "flyingCoin:" + std::to_string(i), 80);
        c.SetActive(false);
        e_.flyingCoins.push_back(&c);
    }
}

void SceneBuilder::BuildSaveNotice(Element& parent) {
    // The notice that progress cannot be saved: a strip at the top, over both screens.
    e_.saveNotice = &Card(parent, "saveNotice", {0.5f, 1}, {0, -170}, {660, 90}, kInk, 24);
    e_.saveNoticeText = &Label(*e_.saveNotice, "saveNoticeText", "", 32, kCard);
    e_.saveNotice->SetActive(false);
}

void SceneBuilder::BuildFade() {
    // The fade overlay covers the whole screen, notch included.
    e_.fadePanel = &engine_.Root().AddChild("fadePanel");
    e_.fadePanel->Stretch();
    e_.fadePanel->AddImage().color = {0.07f, 0.05f, 0.18f, 0};
    e_.fadePanel->SetActive(false);
}

} // namespace sw
