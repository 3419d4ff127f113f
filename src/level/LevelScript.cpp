#include "level/LevelScript.h"

#include "coins/AddCoins.h"
#include "level/AnswerParam.h"
#include "level/CrowdChart.h"
#include "level/CrowdText.h"
#include "level/DealSource.h"
#include "level/LetterParam.h"
#include "level/LevelContent.h"
#include "level/LevelView.h"
#include "level/Utf16.h"
#include "menu/PackParam.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "scratch/ClearImage.h"
#include "services/MyFacebook.h"
#include "services/Network.h"
#include "state/Coins.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

void SetText(Element* e, const std::string& text) {
    if (e && e->Text()) e->Text()->text = text;
}

} // namespace

LevelScript::~LevelScript() {
    StopAllRoutines();
}

void LevelScript::OnCreate() {
    audioSource = &GetEngine().Sound().CreatePlayer();
    network = Get<Network>();
    Preferences& prefs = GetEngine().Prefs();
    Coins::Settle(prefs, GetEngine().GetLog(), kFirstCoins);
    PayOwedPackBonuses();
    SetText(moneyText, std::to_string(Coins::Get(prefs)));
}

void LevelScript::PayOwedPackBonuses() {
    Preferences& prefs = GetEngine().Prefs();
    const std::string prefix = PrefKeys::kPackBonusPrefix;
    std::vector<std::string> owed;
    for (const auto& [key, value] : prefs.All())
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
            key.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            owed.push_back(key);
    for (const std::string& key : owed) {
        // Paid in the same commit that removes the key: never twice, never lost.
        Coins::Add(prefs, kPackBonus);
        prefs.DeleteKey(key);
        GetEngine().GetLog().Write("pack " + key.substr(prefix.size()) +
                                   ": its bonus was not collected before the game closed; paid now");
    }
}

int LevelScript::Language() const {
    return GetEngine().Prefs().GetInt(PrefKeys::kLanguage);
}

void LevelScript::Attach(LevelView& v) {
    view = &v;
    // Taps: tile i adds its letter, slot i sends its letter back, the clear control clears the row.
    for (int i = 0; i < v.TileCount(); ++i)
        v.Tile(i)->Button()->onClick = [this, i] { AddLetter(i); };
    for (int i = 0; i < v.SlotCount(); ++i)
        v.Slot(i)->Button()->onClick = [this, i] { RemoveLetter(i); };
    v.clear->Button()->onClick = [this] { RemoveAllLetters(); };
}

AnswerParam* LevelScript::Answer(int i) const {
    return view ? view->Answer(i) : nullptr;
}

void LevelScript::ShowAnswer(int i) {
    if (AnswerParam* answer = Answer(i)) answer->ShowAnswer();
}

void LevelScript::HideAnswer(int i) {
    if (AnswerParam* answer = Answer(i)) answer->HideAnswer();
}

void LevelScript::ShowLetter(int i) {
    if (LetterParam* p = view ? view->Letter(i) : nullptr) p->ShowLetter();
}

void LevelScript::HideLetter(int i) {
    if (LetterParam* p = view ? view->Letter(i) : nullptr) p->HideLetter();
}

void LevelScript::PlayClip(const ClipRef& clip) {
    if (audioSource && clip) audioSource->PlayOneShot(clip);
}

// --- Level set-up --------------------------------------------------------------------------

void LevelScript::LoadAlphabet() {
    const int g = Language();
    if (!LevelContent::Alphabet(alphabetFile, g, alphabet))
        GetEngine().GetLog().Write("alphabet list has no line for language " + std::to_string(g));
}

std::string LevelScript::ContentFault(std::string& part, std::vector<std::string>& letters) const {
    if (std::string fault = LevelContent::Word(words, level, maxLevels, Language(), part, letters);
        !fault.empty())
        return fault;
    const int n = static_cast<int>(letters.size());
    if (!view) return "no level screen";
    const int slots = view->SlotCount();
    if (n > slots)
        return "the word has " + std::to_string(n) + " letters, more than the " + std::to_string(slots) +
               " slots";
    const int pool = PoolSizeFor(n);
    if (view->TileCount() < pool) return "the pool needs " + std::to_string(pool) + " letter tiles";
    if (n < pool && alphabet.empty()) return "no alphabet for the pool's other letters";
    return {};
}

void LevelScript::RefuseLevel(const std::string& why) {
    GetEngine().GetLog().Write("level " + std::to_string(level + 1) + " of pack " + std::to_string(curPack) +
                               " refused: " + why);
    // Nothing to play: no slots, no tiles, taps ignored; the menu button leads back.
    canPress = false;
    word.clear();
    model = LevelModel();
    if (!view) return;
    view->SetLevelShape(0, 0);
    for (Element* e : {view->answerGlow, view->nextPanel, view->letterPanel, view->helperPanel,
                       view->networkPanel, view->clear})
        e->SetActive(false);
    for (Element* slot : view->slots)
        slot->SetActive(false);
    view->menuButton->SetActive(true);
}

bool LevelScript::NextLevel() {
    Engine& engine = GetEngine();
    Preferences& prefs = engine.Prefs();
    // A check still alive from the level before must not act on this one.
    AbandonCheck(false);

    // Validate before touching anything, so a refused level leaves no half-built state.
    std::string candidate;
    std::vector<std::string> letters;
    if (const std::string fault = ContentFault(candidate, letters); !fault.empty()) {
        RefuseLevel(fault);
        return false;
    }

    // The screen's furniture and texts.
    LevelView& v = *view;
    v.menuButton->SetActive(true);
    v.answerGlow->SetActive(false);
    SetText(moneyText, std::to_string(Coins::Get(prefs)));
    SetText(v.levelText, std::to_string(level + 1) + "/" + std::to_string(maxLevels));

    // The word and fresh per-level state.
    word = candidate;
    if (v.picture->Image() && static_cast<std::size_t>(level) < images.size())
        v.picture->Image()->sprite = images[static_cast<std::size_t>(level)];
    const int allLetters = static_cast<int>(letters.size());
    canPress = true;
    const int pool = PoolSizeFor(allLetters);

    // Slots emptied; the clear control always shown.
    for (int i = 0; i < v.SlotCount(); ++i) {
        v.Slot(i)->SetActive(i < allLetters);
        if (i < allLetters) v.Answer(i)->Reset();
    }
    v.clear->SetActive(true);

    // Panels, and the whole-word hint for this level.
    v.nextPanel->SetActive(false);
    v.letterPanel->SetActive(true);
    v.helperPanel->SetActive(true);
    v.SetWordHintTappable(true);

    // The pool's tiles up, the rest hidden.
    for (int i = 0; i < v.TileCount(); ++i) {
        Element& tile = *v.Tile(i);
        if (i < pool) {
            tile.SetActive(true);
            tile.localScale = {1, 1, 1};
            v.Letter(i)->ShowLetter();
        } else {
            tile.SetActive(false);
        }
    }

    // The word's letters scattered at random, the rest drawn from the alphabet: the same deal each
    // time this level opens (level/DealSource).
    DealSource deal(DealSource::SeedFor(curPack, level, Language()));
    std::vector<std::string> labels = LevelModel::Deal(letters, alphabet, pool, deal);
    model = LevelModel(std::move(letters), std::move(labels));
    for (int i = 0; i < pool; ++i)
        v.SetTileLabel(i, model.Labels()[static_cast<std::size_t>(i)]);
    v.SetLevelShape(allLetters, pool);
    // The pack's longest word in this language: large tiles keep room for it from the first level on.
    int longest = 0;
    for (int k = 0; k < maxLevels; ++k) {
        std::string part;
        std::vector<std::string> each;
        if (LevelContent::Word(words, k, maxLevels, Language(), part, each).empty())
            longest = std::max(longest, static_cast<int>(each.size()));
    }
    v.SetPackLongest(std::min(longest, v.SlotCount()));
    v.LayOut();

    // The crowd figures for this level arrive later, if at all.
    v.networkPanel->SetActive(false);
    networkPercent = 0;
    networkPeople = 0;
    networkAnswered = false;
    crowdBands.reset();
    endShown = false;
    v.chart->Hide();
    if (network) network->LoadPercent(curPack, level + 1);
    return true;
}

// --- Letter entry ----------------------------------------------------------------------------

void LevelScript::AddLetter(int letterID) {
    if (!canPress) return;
    AddLetter_m(letterID);
    PlayClip(clickSound);
}

void LevelScript::RemoveLetter(int answerID) {
    if (!canPress) return;
    RemoveLetter_m(answerID);
    PlayClip(clickSound);
}

void LevelScript::RemoveAllLetters() {
    if (!canPress) return;
    RemoveAllLetters_m();
}

void LevelScript::Apply(const LevelModel::Changes& changes) {
    for (const LevelModel::Step& step : changes.steps) {
        switch (step.change) {
        case LevelModel::Change::SlotFilled:
            if (AnswerParam* answer = Answer(step.index)) answer->SetLetter(model.SlotLabel(step.index));
            ShowAnswer(step.index);
            break;
        case LevelModel::Change::SlotRetext:
            if (AnswerParam* answer = Answer(step.index)) answer->SetLetter(model.SlotLabel(step.index));
            break;
        case LevelModel::Change::SlotEmptied:
            HideAnswer(step.index);
            break;
        case LevelModel::Change::TileBack:
            ShowLetter(step.index);
            break;
        case LevelModel::Change::TileOut:
            HideLetter(step.index);
            break;
        }
    }
    // A check pausing on the full row must not assemble it after a removal.
    if (changes.emptied) canCheckWord = false;
}

void LevelScript::AddLetter_m(int letterID) {
    Apply(model.Place(letterID));
    CheckWord();
}

void LevelScript::RemoveLetter_m(int answerID) {
    Apply(model.Remove(answerID));
}

void LevelScript::RemoveAllLetters_m() {
    const LevelModel::Changes changes = model.RemoveAll();
    Apply(changes);
    if (changes.emptied) PlayClip(clickSound);
}

// --- Word check ------------------------------------------------------------------------------

void LevelScript::CheckWord() {
    if (!model.Full()) return;
    if (checkRunning) {
        // A valid check already judges exactly this answer: any change of the slots cancels it.
        if (canCheckWord) return;
        // Cancelled but not yet stepped: end it now, as it would end at its next step.
        AbandonCheck(true);
    }
    checkRunning = true;
    checkRoutine = StartRoutine(CheckWordAnim());
}

void LevelScript::SetUnhintedMarkers(bool shown) {
    for (int i : model.FilledUnhinted())
        if (AnswerParam* answer = Answer(i)) answer->SetMistake(shown);
}

void LevelScript::FinishCheck() {
    checkRunning = false;
    checkPhase = CheckPhase::None;
    canHintLetter = true;
}

void LevelScript::AbandonCheck(bool hideMarkers) {
    if (!checkRunning) return;
    StopRoutine(checkRoutine);
    if (hideMarkers && checkPhase == CheckPhase::Mistakes) SetUnhintedMarkers(false);
    FinishCheck();
}

// The word check. S is the frame in which the last slot was filled, dt the frame time (1/16 s here):
//   S      : t = dt                         (pause; a removal ends the check at its next step)
//   S+1..  : t += dt while t < 0.2
//   S+4    : t >= 0.2: answer assembled and logged; right -> EndLevel; wrong -> error sound,
//            marker(s) shown, t = 0, then t = dt in this same frame
//   S+4+k  : t = k dt ... at the first step with t >= 0.4 (S+11): the marked letter(s) go back
// A removal during the pause, checked at every step, also at the one that ends the pause, cancels
// without a sound. During the markers' display a removal ends the check at its next step; with
// several mistakes the remaining markers are then taken down.
Routine LevelScript::CheckWordAnim() {
    const Clock& clock = GetEngine().GetClock();
    canHintLetter = false;
    canCheckWord = true;
    checkPhase = CheckPhase::Pause;
    float t = 0;
    for (;;) {
        t += clock.frameTime;
        if (!canCheckWord) break;
        co_await NextFrame();
        if (!canCheckWord || t >= kCheckPause) break;
    }
    // Also seen at the step that ends the pause: the slots may have been emptied since.
    if (!canCheckWord) {
        FinishCheck();
        co_return;
    }

    Log& log = GetEngine().GetLog();
    answerWord = model.Answer();
    log.Write(answerWord);

    const std::vector<int> mistakes = model.Mistakes();
    const int differences = static_cast<int>(mistakes.size());
    if (differences == 0) {
        // Only the check of a level still in play may end it.
        if (canPress) EndLevel();
        FinishCheck();
        co_return;
    }

    PlayClip(errorSound);
    log.Write(std::to_string(AllLetters()) + " " + std::to_string(Utf16::Length(answerWord)) + "-" +
              answerWord);
    t = 0;
    if (differences == 1) {
        const int lastMistakeID = mistakes.back();
        checkPhase = CheckPhase::OneMistake;
        if (AnswerParam* answer = Answer(lastMistakeID)) answer->SetMistake(true);
        for (;;) {
            if (t >= kMistakeShow) {
                RemoveLetter_m(lastMistakeID);
                break;
            }
            t += clock.frameTime;
            if (!canCheckWord) break; // the marker stays until its slot is emptied
            co_await NextFrame();
        }
    } else {
        checkPhase = CheckPhase::Mistakes;
        SetUnhintedMarkers(true);
        for (;;) {
            if (t >= kMistakeShow) {
                RemoveAllLetters_m();
                break;
            }
            t += clock.frameTime;
            if (!canCheckWord) {
                SetUnhintedMarkers(false);
                break;
            }
            co_await NextFrame();
        }
    }
    FinishCheck();
}

// --- Hints' steps ---------------------------------------------------------------------------------

void LevelScript::FixNextLetter() {
    const LevelModel::Changes changes = model.HintOneLetter();
    Apply(changes);
    const int h = changes.fixedSlot;
    if (h < 0) return;
    if (AnswerParam* answer = Answer(h)) answer->SetHinted(true);
    CheckWord();
}

void LevelScript::KeepOnlyWordLetters() {
    Apply(model.KeepWordLetters());
    view->SetWordHintTappable(false);
}

void LevelScript::ShowCoins() {
    SetText(moneyText, std::to_string(Coins::Get(GetEngine().Prefs())));
}

void LevelScript::Click() {
    PlayClip(clickSound);
}

// --- Level end ---------------------------------------------------------------------------------

int LevelScript::Reward(float completePercent) {
    if (!(completePercent >= 0)) completePercent = 0; // NaN and below 0 pay the least
    completePercent = std::min(completePercent, 1.0f);
    return CeilToInt(completePercent / 0.2f) + 1;
}

void LevelScript::EndLevel() {
    Engine& engine = GetEngine();
    Preferences& prefs = engine.Prefs();
    canPress = false;
    ++level; // from here on the solved level's number, counted from 1

    const std::string pack = std::to_string(curPack);
    prefs.SetInt(PrefKeys::Pack(curPack), level);
    prefs.SetInt(PrefKeys::kComplete, prefs.GetInt(PrefKeys::kComplete) + 1);
    prefs.DeleteKey(PrefKeys::Ink(curPack));
    // The pack's bonus is owed from this moment on, so that closing the game at the win panel
    // cannot lose it (it is paid at the next start).
    if (level >= maxLevels) prefs.SetInt(PrefKeys::PackBonus(curPack), 1);

    // The cover returns the ink left, clears the pack's sheet entry and saves.
    LevelView& v = *view;
    if (ClearImage* cover = v.cover->GetComponent<ClearImage>()) completePercent = cover->EndLevel();
    Coins::Add(prefs, Reward(completePercent));

    // The solved word alone in its row, in its glow.
    v.clear->SetActive(false);
    for (int i = 0; i < AllLetters(); ++i)
        if (AnswerParam* answer = Answer(i)) answer->SetHinted(false);
    v.answerGlow->SetActive(true);
    v.letterPanel->SetActive(false);
    v.helperPanel->SetActive(false);
    v.LayOut();
    StartRoutine(EndLevelAnim());
    PlayClip(winSound);
    v.menuButton->SetActive(false);

    const int percent = Nearest(std::clamp(completePercent, 0.0f, 1.0f) * 100.0f);
    if (Network* net = Get<Network>()) {
        net->LoadBandsThenReport(curPack, level, percent);
    }
    MyFacebook::LogCompleteLevelEvent(curPack, level, percent);
    engine.GetLog().Write("level " + std::to_string(level) + " of pack " + pack + " solved");
}

// The end display, half a second: t += 2 dt per frame from the EndLevel frame.
//   frame k : cover alpha 1 - t, glow alpha t / 2.5, slots scale 1 + 0.4 x (t <= 0.5 ? t : 1 - t)
//   the step after t reaches 1: the coin animation starts
Routine LevelScript::EndLevelAnim() {
    const Clock& clock = GetEngine().GetClock();
    float t = 0;
    for (;;) {
        t = Clamp01(t + 2 * clock.frameTime);
        ImagePart& cover = *view->cover->Image();
        cover.color = cover.color.WithAlpha(1 - t);
        ImagePart& glow = *view->answerGlow->Image();
        glow.color = glow.color.WithAlpha(t / 2.5f);
        const float p = t <= 0.5f ? t : 1 - t;
        const float s = GetEngine().ReducedMotion() ? 1 : 1 + 0.4f * p; // the slots' pulse is decoration
        for (int i = 0; i < AllLetters(); ++i)
            if (Element* slot = view->Slot(i)) slot->localScale = {s, s, s};
        co_await NextFrame();
        if (t >= 1) break;
    }
    if (AddCoins* coins = Get<AddCoins>()) coins->StartAnim(completePercent);
}

void LevelScript::EndAddCoins() {
    if (level < maxLevels) {
        view->nextPanel->SetActive(true);
    } else if (winPanel) {
        winPanel->SetActive(true);
    }
    Element& networkPanel = *view->networkPanel;
    endShown = true;
    if (!(networkPercent > 0)) {
        // Nobody else has solved it (the server said so; a failed fetch says nothing).
        if (!networkAnswered || networkPeople != 0) return;
        networkPanel.SetActive(true);
        SetText(view->crowdText, CrowdText::First(Language()));
        networkPanel.Image()->color = network1color;
        return;
    }
    networkPanel.SetActive(true);
    const CrowdText crowd =
        CrowdText::For(networkPercent, networkPeople, completePercent, Language(), decimalSeparator);
    SetText(view->crowdText, crowd.text);
    networkPanel.Image()->color = crowd.worse ? network2color : network1color;
    ShowCrowdChart();
}

void LevelScript::SetCrowdBands(int pack, int solvedLevel, const std::array<int, 10>& counts) {
    if (pack != curPack || solvedLevel != level || canPress) return; // not the level just solved
    crowdBands = counts;
    ShowCrowdChart(); // a reply after the panel came up still shows
}

void LevelScript::ShowCrowdChart() {
    LevelView& v = *view;
    if (!endShown || !crowdBands || !(networkPercent > 0) || !v.networkPanel->ActiveSelf()) return;
    if (std::all_of(crowdBands->begin(), crowdBands->end(), [](int n) { return n <= 0; }))
        return; // only reports from before the bands were kept: nothing to draw
    const int mine = NetBands::BandOf(Nearest(std::clamp(completePercent, 0.0f, 1.0f) * 100.0f));
    const Engine& engine = GetEngine();
    v.chart->Show(*crowdBands, mine, engine.ReducedMotion(), engine.GetLook().highContrast);
    v.LayOut();
}

// --- The open pack ------------------------------------------------------------------------------

void LevelScript::TakePack(const OpenedPack& pack) {
    curPack = pack.pack;
    maxLevels = static_cast<int>(pack.images.size());
    words = pack.words;
    images = pack.images;
    SetText(view->cardText, pack.name);
    view->packImage->Image()->sprite = pack.picture;
}

void LevelScript::PayPackBonus() {
    Preferences& prefs = GetEngine().Prefs();
    Coins::Add(prefs, kPackBonus);
    prefs.DeleteKey(PrefKeys::PackBonus(curPack));
    if (AddCoins* coins = Get<AddCoins>()) coins->AddExtraMoney(kPackBonus);
}

bool LevelScript::OpenLevel() {
    LoadAlphabet();
    level = GetEngine().Prefs().GetInt(PrefKeys::Pack(curPack));
    if (ClearImage* cover = view->cover->GetComponent<ClearImage>()) cover->StartLevel(curPack);
    return NextLevel();
}

void LevelScript::OpenNextLevel() {
    NextLevel();
    if (ClearImage* cover = view->cover->GetComponent<ClearImage>()) cover->NextLevel();
}

} // namespace sw
