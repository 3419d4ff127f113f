#pragma once
// The scene's elements as the builder made them: what the wiring gives the components, what the
// automation reads. Element names that the automation protocol relies on are listed in the README.

#include <vector>

namespace sw {

class Element;
class LevelView;

struct SceneElements {
    // Stable elements.
    Element* menuPanel = nullptr;
    Element* levelPanel = nullptr; // the level screen, whose view is `level`
    LevelView* level = nullptr;    // the level screen's elements and layout
    Element* controller = nullptr;
    Element* safeRoot = nullptr;
    Element* topBand = nullptr;
    Element* bottomBand = nullptr;
    Element* background = nullptr;
    Element* turnPanel = nullptr; // "turn your phone upright", over everything
    Element* turnText = nullptr;

    // The shared top bar, the reward's flying coins and the overlays.
    Element* moneyText = nullptr;
    Element* panelCoin = nullptr;
    Element* coinsCounter = nullptr;
    std::vector<Element*> flyingCoins;
    Element* fadePanel = nullptr;
    Element* saveNotice = nullptr; // "progress cannot be saved", shown once when the data folder fails
    Element* saveNoticeText = nullptr;

    // Menu screen parts.
    Element* menuTitle = nullptr;
    Element* packGrid = nullptr;
    Element* scrollView = nullptr;
    Element* settingsButton = nullptr;

    // Panels and the controls the wiring binds.
    Element* winPanel = nullptr;
    Element* buyCoinsPanel = nullptr;
    Element* unlockMenu = nullptr;
    Element* daylyCoinsPanel = nullptr;
    Element* languageMenu = nullptr;
    Element* settingsPanel = nullptr;
    Element* soundSwitch = nullptr;
    Element* largeTilesSwitch = nullptr; // the comfort switches
    Element* contrastSwitch = nullptr;
    Element* motionSwitch = nullptr;
    Element* albumPanel = nullptr; // the album of solved pictures (app/Album)
    Element* languageButton = nullptr;
    Element* rateButton = nullptr;
    Element* groupButton = nullptr;
    Element* watchVideo = nullptr;
    Element* buyCoin = nullptr;      // the coins panel's coin
    Element* videoMessage = nullptr; // "no video right now", in the coin's place; its box is its parent
    Element* dailyBonusClaim = nullptr;
    Element* winButton = nullptr;
    Element* quitPanel = nullptr; // "leave the game?", asked by Escape on the menu
    Element* quitYes = nullptr;
    Element* quitNo = nullptr;
    std::vector<Element*> languageChoices; // one per language, in language-index order

    struct Labels {
        Element *settingsTitle = nullptr, *soundLabel = nullptr, *languageLabel = nullptr,
                *languageName = nullptr, *languageFlag = nullptr, *rateLabel = nullptr, *groupLabel = nullptr,
                *buyTitle = nullptr, *buyDescription = nullptr, *unlockDescription = nullptr,
                *endPackTitle = nullptr, *endPackDescription = nullptr, *endPackBonus = nullptr,
                *dailyTitle = nullptr, *dailyDescription = nullptr, *hint1Description = nullptr,
                *hint2Description = nullptr, *quitTitle = nullptr;
        std::vector<Element*> continueLabels, yesLabels, noLabels, hintTitles;
    } labels;
};

} // namespace sw
