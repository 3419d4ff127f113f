#pragma once
// The game's level screen (LevelView, as the scene builds it) with the controller attached as the
// scene attaches it, and stand-ins for the scene's other panels. Frames run at 1/16 s, a step the
// float sums of the word check hit exactly.

#include "level/AnswerParam.h"
#include "level/LetterParam.h"
#include "level/LevelHints.h"
#include "level/LevelScript.h"
#include "level/LevelTransitions.h"
#include "level/LevelView.h"
#include "menu/PlaySounds.h"
#include "state/SaveGame.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace sw::test {

class LevelScene : public EngineFixture {
  protected:
    static constexpr float kDt = 1.0f / 16;

    // Builds the scene with `slots` answer slots; Start() runs the creation hooks.
    void Build(int slots = LevelView::kSlots) {
        view = &LevelView::Build(Root(), slots);
        levelPanel = view->screen;
        levelPanel->SetActive(true); // the tests start on the level screen
        menuPanel = &Root().AddChild("menuPanel");
        menuPanel->SetActive(false);
        controller = &levelPanel->AddChild("controller");
        level = &controller->AddComponent<LevelScript>();
        save = &controller->AddComponent<SaveGame>();
        save->writeInBackground = false;
        controller->AddComponent<PlaySounds>().buttonSound = Clip("button");

        answerPanel = view->answerPanel;
        letterPanel = view->letterPanel;
        helperPanel = view->helperPanel;
        menuButton = view->menuButton;
        nextPanel = view->nextPanel;
        answerGlow = view->answerGlow;
        networkPanel = view->networkPanel;
        picture = view->picture;
        levelText = view->levelText;
        sheet = view->cover;
        moneyText = &Root().AddChild("moneyText");
        moneyText->AddText();
        buyCoinsPanel = &Root().AddChild("buyCoinsPanel");
        buyCoinsPanel->SetActive(false);
        winPanel = &Root().AddChild("winPanel");
        winPanel->SetActive(false);
        fadePanel = &Root().AddChild("fadePanel");
        fadePanel->AddImage().color = {0, 0, 0, 0};
        fadePanel->SetActive(false);

        level->Attach(*view);
        level->moneyText = moneyText;
        hints = &controller->AddComponent<LevelHints>();
        hints->saveGame = save;
        hints->buyCoinsPanel = buyCoinsPanel;
        hints->Attach(*view);
        level->winPanel = winPanel;
        transitions = &controller->AddComponent<LevelTransitions>();
        transitions->fadePanel = fadePanel;
        transitions->menuPanel = menuPanel;
        level->clickSound = Clip("click");
        level->errorSound = Clip("error");
        level->winSound = Clip("win");
        level->alphabetFile = "X Y Z\nx y z\nq r s";
    }

    // The clip carries a name and no sound data; the name is what CountPlayed compares.
    static ClipRef Clip(const std::string& name) {
        return std::make_shared<SoundClip>(SoundClip{name, nullptr});
    }

    // Opens a pack of the given lines (one level each) at `levelIndex`; one frame has run before, so
    // the frame time the first step of a routine reads is kDt.
    bool Open(std::vector<std::string> lines, int levelIndex = 0, int maxLevels = -1) {
        // Open may be called several times in a test, but the creation hooks run once. The flag
        // does not notice a direct call to Start(), so a test should use one way or the other.
        if (!started_) {
            Start();
            started_ = true;
        }
        level->curPack = 1;
        // A negative maxLevels means one level per line. Other values let a test claim more levels
        // than there are lines. The size must be read before the lines are moved away below.
        level->maxLevels = maxLevels < 0 ? static_cast<int>(lines.size()) : maxLevels;
        level->words = std::move(lines);
        // Level index and alphabet have to be in place before NextLevel, which picks the word by
        // the one and fills the spare tiles from the other.
        level->SetLevel(levelIndex);
        level->LoadAlphabet();
        const bool ok = level->NextLevel();
        // The frame runs after a refusal as well, so a test sees the screen as it is one frame
        // later.
        Step(1, kDt);
        return ok;
    }

    // The first tile in the pool with this label, or -1.
    int TileFor(const std::string& letter) const {
        const auto& labels = level->LettersChar();
        // Placed tiles are skipped, so for a doubled letter the second search finds the next tile.
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == letter && level->ActiveLetters()[i] == 1) return static_cast<int>(i);
        return -1;
    }
    // Places the letters one by one through the tap handler, between frames.
    void Spell(const std::vector<std::string>& letters) {
        for (const std::string& l : letters) {
            // Looked up afresh for each letter, since the tap before it may have taken a tile with
            // the same label. If none is left, the ASSERT stops Spell but not the calling test.
            const int t = TileFor(l);
            ASSERT_GE(t, 0) << "no tile " << l;
            level->AddLetter(t);
        }
    }

    bool Green(int i) { return Face(i).Text()->color == Color{0, 1, 0, 1}; }
    // Sheet 1 belongs to the pack number Open sets. The entry has to exist, as the pointer is not
    // checked.
    sheetsSave& Entry() { return *save->save.SheetFor(1); }
    int Coins() { return engine.Prefs().GetInt("coins"); }
    void LayoutTree() { Root().LayoutTree(); }
    Element& Slot(int i) { return answerPanel->Child(i); }
    Element& Face(int i) { return Slot(i).Child(AnswerParam::kFaceChild); }
    bool Marked(int i) { return Slot(i).Child(AnswerParam::kMistakeChild).ActiveSelf(); }
    std::vector<int> MarkedSlots() {
        std::vector<int> out;
        // Goes only as far as the current word, so hidden slots and the clear control are left
        // out.
        for (int i = 0; i < level->AllLetters(); ++i)
            if (Marked(i)) out.push_back(i);
        return out;
    }
    std::vector<int> FilledSlots() {
        std::vector<int> out;
        // A slot holds a tile index, or -1 when empty; tile 0 is valid, hence >= 0.
        for (int i = 0; i < level->AllLetters(); ++i)
            if (level->AnswerIDs()[static_cast<size_t>(i)] >= 0) out.push_back(i);
        return out;
    }
    // Counts from the start of the test, not from the last level opened.
    int CountPlayed(const std::string& clip) const {
        const auto p = Played();
        return static_cast<int>(std::count(p.begin(), p.end(), clip));
    }
    int CountLog(const std::string& part) {
        int n = 0;
        for (const auto& l : LogLines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    Element* controller = nullptr;
    LevelScript* level = nullptr;
    LevelView* view = nullptr;
    LevelTransitions* transitions = nullptr;
    LevelHints* hints = nullptr;
    Element* answerPanel = nullptr;
    Element* letterPanel = nullptr;
    Element* helperPanel = nullptr;
    Element* menuButton = nullptr;
    Element* nextPanel = nullptr;
    Element* answerGlow = nullptr;
    Element* networkPanel = nullptr;
    Element* picture = nullptr;
    Element* moneyText = nullptr;
    Element* levelText = nullptr;
    Element* levelPanel = nullptr;
    Element* menuPanel = nullptr;
    Element* buyCoinsPanel = nullptr;
    Element* winPanel = nullptr;
    Element* fadePanel = nullptr;
    Element* sheet = nullptr;
    SaveGame* save = nullptr;

  private:
    bool started_ = false;
};

} // namespace sw::test
