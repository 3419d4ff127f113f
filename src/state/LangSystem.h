#pragma once
// The language table and the first-start choice of language.
//
// Every wording the game puts on screen comes from `lng`: one list per field, one text per language
// index (0 Russian, 1 English, 2 Spanish, 3 Portuguese, 4 Indonesian, 5 French, 6 Dutch, 7 Italian).
// The table is read once, when the component is created, from the language file (a JSON object whose
// members are named after the fields, each an array of strings in language-index order).
//
// A file that does not parse, lacks a member or has a short list still gives a full table: every list
// holds `kLanguageCount` texts, a missing one taken from the English entry of its list, else "". The
// faults go to the log in one line. Readers may still use Text() for an index they did not check.

#include "platform/Component.h"

#include <string>
#include <vector>

namespace sw {

class Element;

// The language table; every field holds one text per language index.
struct lang {
    std::vector<std::string> menuText;
    std::vector<std::string> packNames;
    std::vector<std::string> premiumPackNames;
    std::vector<std::string> settingsText;
    std::vector<std::string> settingsSoundsOn;
    std::vector<std::string> settingsSoundsOff;
    std::vector<std::string> settingsLanguage;
    std::vector<std::string> settingsRateApp;
    std::vector<std::string> settingsVkGroup;
    std::vector<std::string> language;
    std::vector<std::string> buycoinsText;
    std::vector<std::string> buycoinsDescriptionText;
    std::vector<std::string> continueText;
    std::vector<std::string> yesText;
    std::vector<std::string> noText;
    std::vector<std::string> hintText;
    std::vector<std::string> hintDescription1Text;
    std::vector<std::string> hintDescription2Text;
    std::vector<std::string> unlockDescription;
    std::vector<std::string> endPackText;
    std::vector<std::string> endPackDescription;
    std::vector<std::string> endPackBonus;
    std::vector<std::string> dailyBonusText;
    std::vector<std::string> dailyBonusDescription;
    std::vector<std::string> networkStat1;
    std::vector<std::string> networkStat2;
    std::vector<std::string> networkStat3;
    std::vector<std::string> networkStat4;
    std::vector<std::string> networkStat5;
    std::vector<std::string> networkStat6;
    // Said at the level end instead of the crowd's figures when nobody else has solved the level yet.
    std::vector<std::string> networkFirst;
    // The screens beyond the menu and the level: the turn-upright screen, the house ads' wording, and
    // what the coins panel says when no video can be shown.
    std::vector<std::string> turnUpright;
    std::vector<std::string> adTagline;
    std::vector<std::string> adWatchToEnd;
    std::vector<std::string> adPlayNow;
    std::vector<std::string> adMark;
    std::vector<std::string> adDone;
    std::vector<std::string> videoUnavailable;
    std::vector<std::string> saveFailed; // shown once when the data folder refuses to save progress
    // The comfort switches of the settings: their names, and the state each label ends with.
    std::vector<std::string> settingsLargeTiles;
    std::vector<std::string> settingsContrast;
    std::vector<std::string> settingsMotion;
    std::vector<std::string> settingsOn;
    std::vector<std::string> settingsOff;
    // The album of solved pictures: its title, and what it says while it is empty.
    std::vector<std::string> albumText;
    std::vector<std::string> albumEmpty;
    // The share card: the button, the line of text ({pack}, {level}, {ink}, {crowd}, {coins} filled in;
    // shareCrowd only with a crowd figure), and what the next panel says after it.
    std::vector<std::string> shareText;
    std::vector<std::string> shareLine;
    std::vector<std::string> shareCrowd;
    std::vector<std::string> shareShared;
    std::vector<std::string> shareSaved;
    std::vector<std::string> shareCopied;
    std::vector<std::string> shareFailed;
    // "{n} coins" by the language's plural rule, for the share line's {coins}.
    std::vector<std::string> coinsCount;
    // What follows a percentage: French puts a narrow no-break space before the sign.
    std::vector<std::string> percentSign;
    // The question Escape asks on the menu before the game closes.
    std::vector<std::string> quitText;
    // The share card's own lines: the pack and the level ({pack}, {level}), the ink left ({ink}, a
    // percentage; shareCrowd follows it when there is a crowd figure).
    std::vector<std::string> shareCardTitle;
    std::vector<std::string> shareCardInk;
    // The house ads that sell our own packs and album: a line and the button's words for each.
    std::vector<std::string> adPackLine;
    std::vector<std::string> adOpenPack;
    std::vector<std::string> adAlbumLine;
    std::vector<std::string> adOpenAlbum;
    std::vector<std::string> syncTitle, syncIntro, syncEnter, syncUnlink, syncForget, syncConfirm;
    std::vector<std::string> syncLinked, syncUnknown, syncBad, syncOffline;
};

class LangSystem : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    std::string languageFile;        // the language file's text (JSON)
    Element* languageMenu = nullptr; // the language menu, shown on a first start in another language
    std::string deviceLanguage;      // the device's language tag, e.g. "uk" or "pt-BR" (primary subtag used)

    static constexpr int kLanguageCount = 8;
    static constexpr int kEnglish = 1; // the fallback language index

    // The language table; an empty record until a LangSystem has been created.
    static lang lng;

    // --- Operations -----------------------------------------------------------------
    // Reads languageFile into lng; on the first start (no preference "language") picks the language.
    void OnCreate() override;

    // Entry g of a list; out of range: the English entry, else "".
    static const std::string& Text(const std::vector<std::string>& list, int g);
    // Language index for a device language tag, or -1 for a language the game does not speak.
    static int LanguageIndexFor(const std::string& tag);
    // Parses a language file into a full table (every list kLanguageCount long, gaps filled from
    // English). Returns "" when the file was complete, else one line naming what was wrong.
    static std::string Parse(const std::string& json, lang& out);
    // The language file's member names, one per list of the table, in the table's order.
    static std::vector<std::string> FieldNames();
    // The fields whose texts are counted: plural forms "one:..|few:..|other:.." with {n} for the
    // number (see PluralRule.h), written with CountedText.
    static std::vector<std::string> CountedFieldNames();
    // The percentage p followed by language g's percent sign.
    static std::string Percent(int p, int g);
};

} // namespace sw
