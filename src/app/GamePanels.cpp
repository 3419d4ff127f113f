// The scene's panels: settings, language menu, coins, unlock dialog, daily bonus, win panel, shared top
// bar with the coin counter, flying coins and the fade overlay. Panels start hidden.
#include "app/GameScene.h"

#include "app/SceneStyle.h"

namespace sw {

using namespace style;

namespace {
// The index is the language number used by the "language:" buttons and the flag files below, so
// the order must match theirs. Each language is written in its own tongue.
const char* kLanguageNames[8] = {"Русский",          "English",  "Español",    "Português",
                                 "Bahasa Indonesia", "Français", "Nederlands", "Italiano"};

// The button hides the card's parent, so the card must sit directly under the layer that Dialog
// returns. The layer is captured by reference and must live as long as the button.
Element& CloseButton(Element& card, const std::string& name) {
    Element& b = Button(card, name, {1, 1}, {-46, -46}, {72, 72}, {0.93f, 0.93f, 0.97f, 1}, "×", 48, kMuted);
    b.Button()->onClick = [&layer = *card.Parent()] { layer.SetActive(false); };
    return b;
}

// The box is 150 narrower than the card: 450 on a card 600 wide. fromTop goes straight into the
// box's position, and the returned element is the label inside the box, not the box.
Element& Title(Element& card, const std::string& name, float fromTop, float height = 70, float size = 44) {
    Element& box = Box(card, name + "Box", {0.5f, 1}, {0, -fromTop}, {card.sizeDelta.x - 150, height});
    return Label(box, name, "", size, kInk);
}

// Here fromTop is the upper edge of the box, so half the height is added: 130 with a height of 170
// puts the centre 215 below the card's top.
Element& Paragraph(Element& card, const std::string& name, float fromTop, float height) {
    Element& box =
        Box(card, name + "Box", {0.5f, 1}, {0, -fromTop - height / 2}, {card.sizeDelta.x - 70, height});
    return Label(box, name, "", 30, kMuted);
}
} // namespace

// Needs menuPanel to exist, as the settings button is placed in it. The card pointer is reused:
// each Dialog call sets it to the new card, so the parts that follow belong to the latest dialog.
// Of the buttons made here, only the close buttons are given their action in this code.
void GameScene::BuildPanels(Element& parent) {
    // Shared top bar: the coin counter (with its coin, the target of the flying coins).
    coinsCounter_ = &Card(parent, "coinsButton", {1, 1}, {-130, -60}, {220, 84}, kTranslucent, 42);
    coinsCounter_->AddButton();
    panelCoin_ = &Coin(*coinsCounter_, "panelCoin", 58);
    // Both anchors on one point fix the coin to the middle of the counter's left edge, so its
    // position is measured from there.
    panelCoin_->anchorMin = panelCoin_->anchorMax = {0, 0.5f};
    panelCoin_->anchoredPosition = {44, 0};
    // The text starts where the coin ends: the coin reaches 44 + 29 = 73 from the left, and the
    // text, centred at 110 + 28 = 138 and 130 wide, begins at 73.
    moneyText_ = &Box(*coinsCounter_, "moneyText", {0.5f, 0.5f}, {28, 0}, {130, 70});
    moneyText_->AddText().fontSize = 40;
    moneyText_->Text()->color = kCard;
    // A child of menuPanel and not of the shared parent, so it shows and hides with the menu. Its
    // caption is empty because the bars below draw the icon.
    Element& settingsButton =
        Button(*menuPanel, "settingsButton", {0, 1}, {64, -60}, {92, 92}, kTranslucent, "", 0, kCard);
    for (int i = 0; i < 3; ++i) {
        // Three bars: the usual settings icon, drawn rather than taken from the font.
        Element& bar = Card(settingsButton, "settingsBar" + std::to_string(i), {0.5f, 0.5f},
                            {0, 16.0f - i * 16}, {44, 7}, kCard, 3.5f);
        // Lets a tap on a bar reach the button beneath it.
        bar.Image()->raycastTarget = false;
    }

    // Settings.
    Element* card = nullptr;
    settingsPanel_ = &Dialog(parent, "settingsPanel", {600, 680}, &card);
    labels_.settingsTitle = &Title(*card, "settingsTitle", 70);
    CloseButton(*card, "settingsClose");
    Element& sound = Button(*card, "soundSwitch", {0.5f, 1}, {0, -200}, {480, 100}, kGreen, "", 34, kCard);
    // The caption is taken as the button's child 0, here and for the other buttons below; a child
    // placed ahead of it would be bound in its place.
    labels_.soundLabel = &sound.Child(0);
    // This row leaves the button's own caption empty and adds a flag and two texts, the language
    // name above its smaller label.
    Element& langRow = Button(*card, "languageButton", {0.5f, 1}, {0, -330}, {480, 100},
                              {0.93f, 0.93f, 0.97f, 1}, "", 0, kInk);
    Element& flag = Box(langRow, "languageFlag", {0, 0.5f}, {60, 0}, {64, 64});
    flag.AddImage().raycastTarget = false;
    flag.Image()->preserveAspect = true;
    // No sprite is set here; the pointer is kept so that the flag can be set later.
    labels_.languageFlag = &flag;
    Element& langText = Box(langRow, "languageNameBox", {0.5f, 0.5f}, {40, 12}, {330, 44});
    labels_.languageName = &Label(langText, "languageName", "", 32, kInk, TextAlign::Left);
    Element& langLabelBox = Box(langRow, "languageLabelBox", {0.5f, 0.5f}, {40, -22}, {330, 30});
    labels_.languageLabel = &Label(langLabelBox, "settingsLanguage", "", 22, kMuted, TextAlign::Left);
    Element& rate = Button(*card, "rateButton", {0.5f, 1}, {0, -460}, {480, 96}, kViolet, "", 30, kCard);
    labels_.rateLabel = &rate.Child(0);
    Element& group = Button(*card, "groupButton", {0.5f, 1}, {0, -580}, {480, 96}, kViolet, "", 30, kCard);
    labels_.groupLabel = &group.Child(0);

    // Language menu: eight choices.
    languageMenu_ = &Dialog(parent, "languageMenu", {600, 900}, &card);
    for (int i = 0; i < 8; ++i) {
        // Rows are 104 apart and 92 high, which leaves gaps of 12. The last is centred at 70 + 7 *
        // 104 = 798 and ends at 844, inside the card's 900. The number in the name tells which
        // language the row stands for.
        Element& b = Button(*card, "language:" + std::to_string(i), {0.5f, 1}, {0, -70 - i * 104.0f},
                            {500, 92}, {0.93f, 0.93f, 0.97f, 1}, kLanguageNames[i], 32, kInk);
        Element& f = Box(b, "flag:" + std::to_string(i), {0, 0.5f}, {52, 0}, {56, 56});
        f.AddImage().raycastTarget = false;
        f.Image()->sprite = assets_.Picture("flags/" + std::to_string(i) + ".png", engine_.GetLog());
        // Fits flags of other proportions into the square box without stretching them.
        f.Image()->preserveAspect = true;
    }

    // Coins panel with the rewarded video.
    buyCoinsPanel_ = &Dialog(parent, "buyCoinsPanel", {600, 560}, &card);
    labels_.buyTitle = &Title(*card, "buycoinsText", 70);
    CloseButton(*card, "buyCoinsClose");
    labels_.buyDescription = &Paragraph(*card, "buycoinsDescriptionText", 130, 170);
    Coin(*card, "buyCoin", 96).anchoredPosition = {0, -40};
    // The caption is fixed, so unlike the other reward buttons this one leaves no label in
    // labels_.
    Element& watch = Button(*card, "watchVideo", {0.5f, 0}, {0, 90}, {420, 104}, kGreen, "+15", 40, kCard);
    (void)watch;

    // Unlock dialog: body (child 0) -> name (0), description (1), group (2) -> lock (0), picture (1), count
    // (2).
    unlockMenu_ = &Dialog(parent, "unlockMenu", {560, 640}, &card);
    Element& nameBox = Box(*card, "unlockName", {0.5f, 1}, {0, -70}, {400, 70});
    nameBox.AddText().fontSize = 42;
    nameBox.Text()->color = kInk;
    // The text sits on this box itself, not on a label inside it as Paragraph would make, so it is
    // found directly at child 1.
    Element& desc = Box(*card, "unlockDescriptionBox", {0.5f, 1}, {0, -170}, {480, 110});
    labels_.unlockDescription = &desc;
    desc.AddText().fontSize = 28;
    desc.Text()->color = kMuted;
    // Lock, picture and count must be added in this order, since their places in the group are
    // what identifies them.
    Element& grp = Box(*card, "unlockGroup", {0.5f, 0}, {0, 210}, {480, 280});
    Padlock(grp, "unlockLock", {0.5f, 1}, {0, -34}, 52, kMuted);
    Element& pic = Box(grp, "unlockPicture", {0.5f, 0.5f}, {0, 10}, {160, 160});
    pic.AddImage().raycastTarget = false;
    pic.Image()->preserveAspect = true;
    Element& count = Box(grp, "unlockCount", {0.5f, 0}, {0, 20}, {300, 50});
    count.AddText().fontSize = 40;
    count.Text()->color = kInk;
    // Comes last, unlike in the settings and coins dialogs, so that name, description and group
    // keep the indexes 0 to 2.
    CloseButton(*card, "unlockClose");

    // Daily bonus.
    daylyCoinsPanel_ = &Dialog(parent, "daylyCoinsPanel", {600, 600}, &card);
    labels_.dailyTitle = &Title(*card, "dailyBonusText", 70);
    labels_.dailyDescription = &Paragraph(*card, "dailyBonusDescriptionText", 130, 130);
    Coin(*card, "dailyCoin", 120).anchoredPosition = {0, -20};
    Element& claim = Button(*card, "dailyBonusClaim", {0.5f, 0}, {0, 90}, {420, 104}, kGreen, "", 40, kCard);
    // The claim and win buttons go into one list, so both can be given the same text in one pass.
    // Calling BuildPanels twice would add them again.
    labels_.continueLabels.push_back(&claim.Child(0));

    // Win panel after a pack's last level.
    winPanel_ = &Dialog(parent, "winPanel", {600, 640}, &card);
    // A taller box and larger type than Title's defaults of 70 and 44.
    labels_.endPackTitle = &Title(*card, "endPackText", 80, 80, 48);
    labels_.endPackDescription = &Paragraph(*card, "endPackDescriptionText", 150, 150);
    Coin(*card, "winCoin", 96).anchoredPosition = {-70, -30};
    Element& bonusBox = Box(*card, "endPackBonusBox", {0.5f, 0.5f}, {60, -30}, {200, 80});
    // Left-aligned, so the amount starts beside the coin however many digits it has.
    labels_.endPackBonus = &Label(bonusBox, "endPackBonusText", "", 40, kGoldDark, TextAlign::Left);
    Element& win = Button(*card, "winButton", {0.5f, 0}, {0, 90}, {420, 104}, kGreen, "", 40, kCard);
    labels_.continueLabels.push_back(&win.Child(0));

    // Flying reward coins, above both screens.
    Element& flyLayer = parent.AddChild("coinLayer");
    flyLayer.Stretch();
    // A fixed set of six coins, made once and hidden. flyingCoins_ points to them in index order,
    // so a flight can reuse them without making elements.
    for (int i = 0; i < 6; ++i) {
        Element& c = Coin(flyLayer, "flyingCoin:" + std::to_string(i), 80);
        c.SetActive(false);
        flyingCoins_.push_back(&c);
    }

    // The fade overlay covers the whole screen, notch included.
    fadePanel_ = &engine_.Root().AddChild("fadePanel");
    fadePanel_->Stretch();
    // Starts fully transparent as well as inactive, so a fade has to activate the panel and raise
    // its alpha before anything shows.
    fadePanel_->AddImage().color = {0.07f, 0.05f, 0.18f, 0};
    fadePanel_->SetActive(false);
}

} // namespace sw
