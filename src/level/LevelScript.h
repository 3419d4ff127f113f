#pragma once
// The level controller: one component on the level screen that prepares a level, takes the letter
// taps, checks the word and ends the level.
//
// The level screen is a LevelView: the controller shows, hides and labels its elements and tells it
// the level's shape (word length and pool size); the view alone sizes and places them.
//
// Words are UTF-8 text; a word's letters are its code points and its length (AllLetters) is counted
// in UTF-16 code units. Content outside the game's limits (a word WordRule refuses, a word longer
// than the answer row, a line without the current language, a pack with fewer lines than levels) is
// refused by NextLevel with one log line: the level screen is then left with no letters, taps
// ignored and the menu button shown.
//
// The answer row and the pool are a LevelModel: this controller asks it to place, remove and hint
// letters and shows on the slots and tiles what each operation reports.
//
// Overlapping word checks: a tap on a tile while every slot is filled asks for a check again. While
// a check that is still valid runs, that request is dropped (the running check already judges the
// same answer, since any change of the slots cancels it). A check cancelled by a removal but not yet
// stepped is ended at once and the new one started. So at most one check is alive, and a level ends
// once.

#include "level/CrowdText.h"
#include "level/LevelModel.h"
#include "level/WordRule.h"
#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Parts.h"
#include "platform/Sound.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class AnswerParam;
class Element;
class LevelView;
class Network;
struct OpenedPack;
class SoundPlayer;

class LevelScript : public Component {
  public:
    // --- Scene values ---------------------------------------------------------------
    LevelView* view = nullptr;    // the level screen: its slots, tiles, hints, rows and layout
    std::string alphabetFile;     // the alphabet list: one line per language, letters separated by " "
    Element* moneyText = nullptr; // text label: the coin count
    Element* winPanel = nullptr;  // shown after the last level of a pack
    ClipRef winSound;             // the word is right
    ClipRef clickSound;           // letter taps, removals, hints
    ClipRef errorSound;           // the word is wrong
    Color network1color;          // crowd panel colour when the player did at least as well as the others
    Color network2color;          // crowd panel colour when the player did worse
    std::string decimalSeparator = "."; // of the device's number format, for the crowd's player count

    // The open pack, set by TakePack when a pack tile hands it over.
    int curPack = 0;                // pack id
    int maxLevels = 0;              // levels in the pack (its picture count)
    std::vector<std::string> words; // the word list's lines, one per level; words separated by "/"
    std::vector<SpriteRef> images;  // the pack's pictures, one per level

    static constexpr int kMaxPool = WordRule::kMaxWordLetters; // tiles of the largest pool, the longest word
    static constexpr float kCheckPause = 0.2f;  // seconds between the last slot filled and the comparison
    static constexpr float kMistakeShow = 0.4f; // seconds the mistake markers stay before the removal
    static constexpr int kPackBonus = 30;       // coins for completing a pack
    static constexpr int kFirstCoins = 30;      // the balance of a first start

    // Takes the level screen: `view` is set and the taps of its tiles, slots and clear control are
    // bound to the operations below.
    void Attach(LevelView& screen);

    // --- Engine hooks -----------------------------------------------------------------
    // The sound player and Network from this element; "coins" kFirstCoins when absent; owed bonuses.
    void OnCreate() override;
    // Pays the pack bonuses owed since a game closed at the win panel (start).
    void PayOwedPackBonuses();
    ~LevelScript() override;

    // --- Level set-up -------------------------------------------------------------------
    // Prepares level `Level()` of the open pack. False (with one log line) when the content is
    // outside the game's limits; the level screen is then left safe and idle.
    bool NextLevel();
    // Loads `alphabet` for the current language from alphabetFile (the pack-open transition does this
    // before NextLevel).
    void LoadAlphabet();
    // The level NextLevel prepares (the pack-open transition sets it from the pack key).
    void SetLevel(int value) { level = value; }

    // --- Letter entry ---------------------------------------------------------------------
    void AddLetter(int letterID);    // tap on tile letterID: places it in the first empty slot; click
    void RemoveLetter(int answerID); // tap on slot answerID: sends its tile back to the pool; click
    void RemoveAllLetters();         // tap on the clear control
    void RemoveAllLetters_m();       // empties every unhinted filled slot; one click if it emptied any

    // --- What the hints do (LevelHints buys them and replays the stored ones) ---------------------
    // The next slot gets its right letter, in green, for good; the word check follows when the row
    // is full.
    void FixNextLetter();
    // Every letter, in the slots or the pool, that is not part of the word goes away; the whole-word
    // hint button is off until the next level.
    void KeepOnlyWordLetters();
    void ShowCoins(); // the coin count, from "coins"
    void Click();     // the click of letters and hints

    // --- Level end ------------------------------------------------------------------------
    // The word is right: records the level, pays 1 to 6 coins by the ink left, reports, and starts
    // the end display. Reached once per level.
    void EndLevel();
    // Near the end of the coin flights: the next-level or win panel, and the crowd text.
    void EndAddCoins();
    // Reward for the ink fraction left: ceil(f / 0.2) + 1, in single precision.
    static int Reward(float completePercent);
    // Short text for a player count (CrowdText::People).
    static std::string GetNetworkPeople(int people, const std::string& decimalSeparator) {
        return CrowdText::People(people, decimalSeparator);
    }

    // --- The open pack (the steps LevelTransitions takes behind its fades) ------------------------
    // A pack tile hands its pack over: its words, pictures and card.
    void TakePack(const OpenedPack& pack);
    // The pack's current level (its pack key), with its cover restored; false when refused.
    bool OpenLevel();
    // The pack's next level and a fresh cover.
    void OpenNextLevel();
    // The pack's bonus, counted up into the coins; no longer owed.
    void PayPackBonus();

    // --- Calls the scene wires -------------------------------------------------------------
    // The ink left at the end, 0..1; EndLevel takes it from the view's cover, so this only
    // matters for a cover without ClearImage.
    void SetCompletePercent(float fraction) { completePercent = fraction; }
    // The crowd figures for this level, from the statistics client's replies.
    void SetNetworkFigures(float percent, int people) {
        networkPercent = percent, networkPeople = people, networkAnswered = true;
    }
    // The other players' ten bands of ink left for a solved level (asked for once at its end); a
    // reply for another level than the one just solved is dropped. Shown beside the crowd text.
    void SetCrowdBands(int pack, int solvedLevel, const std::array<int, 10>& counts);

    // --- Read-only state (tests and the automation snapshot) --------------------------------
    int CurPack() const { return curPack; }
    int Level() const { return level; }               // from 0; after EndLevel the solved count
    const std::string& Word() const { return word; }  // UTF-8
    int AllLetters() const { return model.Length(); } // UTF-16 code units of word (one per letter)
    const std::vector<std::string>& Letters() const { return model.Letters(); } // word cut into its letters
    const std::vector<std::string>& Alphabet() const { return alphabet; }
    const std::vector<std::string>& LettersChar() const { return model.Labels(); } // one label per pool tile
    const std::vector<int>& AnswerIDs() const { return model.AnswerIDs(); } // pool index per slot, -1 empty
    const std::vector<int>& ActiveLetters() const { return model.ActiveLetters(); } // 1 while in the pool
    const std::string& AnswerWord() const { return answerWord; }
    int PoolSize() const { return model.PoolSize(); }
    const LevelModel& Model() const { return model; }
    bool CanPress() const { return canPress; }
    bool CanHintLetter() const { return canHintLetter; }
    bool CanCheckWord() const { return canCheckWord; }
    bool CheckRunning() const { return checkRunning; } // a word check routine is alive
    int HintLetters() const { return model.HintLetters(); }
    float CompletePercent() const { return completePercent; }
    float NetworkPercent() const { return networkPercent; } // percent; 0 means none
    int NetworkPeople() const { return networkPeople; }
    const std::optional<std::array<int, 10>>& CrowdBands() const { return crowdBands; } // empty: none
    // Pool size for a word of n letters: 10 up to 5, 2n for 6 and 7, 16 from 8.
    static int PoolSizeFor(int n) { return WordRule::PoolSizeFor(n); }

  private:
    enum class CheckPhase { None, Pause, OneMistake, Mistakes };

    void AddLetter_m(int letterID);
    void RemoveLetter_m(int answerID);
    void CheckWord();
    Routine CheckWordAnim();
    // Ends the check routine now, as its own cancellation would; markers of a multi-mistake display
    // are taken down when hideMarkers.
    void AbandonCheck(bool hideMarkers);
    void FinishCheck();
    void SetUnhintedMarkers(bool shown); // markers of the filled unhinted slots
    // Shows what a model operation changed on the slots and tiles.
    void Apply(const LevelModel::Changes& changes);
    // Checks the content for level `level`: "" when it fits (part and letters then hold the word),
    // else why not.
    std::string ContentFault(std::string& part, std::vector<std::string>& letters) const;
    void RefuseLevel(const std::string& why);
    void PlayClip(const ClipRef& clip);
    int Language() const;
    AnswerParam* Answer(int slot) const; // the slot's face and marker; null for an unknown slot
    void ShowAnswer(int slot);
    void HideAnswer(int slot);
    void ShowLetter(int tile);
    void HideLetter(int tile);

    Routine EndLevelAnim();
    void ShowCrowdChart(); // once the end panel is up and the bands are there

    SoundPlayer* audioSource = nullptr; // this element's sound player
    Network* network = nullptr;         // found on this element

    float completePercent = 0;    // ink fraction left when the level was solved, 0..1
    int level = 0;                // current level in the pack, from 0
    std::string word;             // the current word, UTF-8
    LevelModel model;             // the answer row and the pool
    float networkPercent = 0;     // others' figure for this level, percent; 0 means none
    int networkPeople = 0;        // players behind networkPercent
    bool networkAnswered = false; // the server answered this level's fetch (people 0: nobody yet)
    std::optional<std::array<int, 10>> crowdBands; // the solved level's bands, once they arrived
    bool endShown = false;                         // the level end's panel is up
    std::vector<std::string> alphabet;             // letters of the current language
    std::string answerWord;                        // the answer the last check assembled
    bool canPress = true;
    bool canHintLetter = true;
    bool canCheckWord = false;

    bool checkRunning = false; // a CheckWordAnim is alive
    CheckPhase checkPhase = CheckPhase::None;
    RoutineId checkRoutine = 0;
};

} // namespace sw
