#include "level/LevelScript.h"

#include "level/AnswerParam.h"
#include "level/LetterParam.h"
#include "level/Utf16.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "services/Network.h"
#include "services/Admob.h"

#include <algorithm>
#include <string_view>

namespace sw {

namespace {

// Cuts text at every separator; empty pieces are kept ("a  b" gives "a", "", "b").
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void SetText(Element* e, const std::string& text) {
    if (e && e->Text()) e->Text()->text = text;
}

constexpr Color kGreen{0, 1, 0, 1};

} // namespace

LevelScript::~LevelScript() { StopAllRoutines(); }

void LevelScript::OnCreate() {
    audioSource = &GetEngine().Sound().CreatePlayer();
    admob = Get<Admob>();
    network = Get<Network>();
    Preferences& prefs = GetEngine().Prefs();
    if (!prefs.HasKey("coins")) prefs.SetInt("coins", 30);
    SetText(moneyText, std::to_string(prefs.GetInt("coins")));
}

int LevelScript::Language() const { return GetEngine().Prefs().GetInt("language"); }

Element* LevelScript::Slot(int i) const {
    if (!answerPanel || i < 0 || i >= answerPanel->ChildCount()) return nullptr;
    return &answerPanel->Child(i);
}

Element* LevelScript::Tile(int i) const {
    if (!letterPanel || i < 0 || i >= letterPanel->ChildCount()) return nullptr;
    return &letterPanel->Child(i);
}

void LevelScript::SetSlotText(int i, const std::string& text) {
    Element* slot = Slot(i);
    if (slot && slot->ChildCount() > AnswerParam::kFaceChild) SetText(&slot->Child(AnswerParam::kFaceChild), text);
}

void LevelScript::SetMistakeMarker(int i, bool shown) {
    Element* slot = Slot(i);
    if (slot && slot->ChildCount() > AnswerParam::kMistakeChild) slot->Child(AnswerParam::kMistakeChild).SetActive(shown);
}

void LevelScript::PlayClip(const ClipRef& clip) {
    if (audioSource && clip) audioSource->PlayOneShot(clip);
}

int LevelScript::PoolSizeFor(int n) {
    if (n <= 5) return 10;
    if (n <= 7) return 2 * n;
    return kMaxPool;
}

float LevelScript::CellSize(float width, int count) {
    const float n = static_cast<float>(count);
    return std::clamp((width - kSlotSpacing * n) / (n + 1), 0.0f, kMaxTileSize);
}

// --- Level set-up --------------------------------------------------------------------------

void LevelScript::LoadAlphabet() {
    const int g = Language();
    const std::vector<std::string> lines = Split(alphabetFile, '\n');
    if (g < 0 || static_cast<std::size_t>(g) >= lines.size()) {
        alphabet.clear();
        GetEngine().GetLog().Write("alphabet list has no line for language " + std::to_string(g));
        return;
    }
    const std::string_view line = lines[static_cast<std::size_t>(g)];
    alphabet = Split(line.substr(0, line.find('/')), ' ');
}

std::string LevelScript::ContentFault(std::string& part, std::vector<std::string>& letters) const {
    if (level < 0 || level >= maxLevels) return "the pack has " + std::to_string(maxLevels) + " levels";
    if (static_cast<std::size_t>(level) >= words.size())
        return "the word list has " + std::to_string(words.size()) + " lines";
    const int g = Language();
    const std::vector<std::string> parts = Split(words[static_cast<std::size_t>(level)], '/');
    if (g < 0 || static_cast<std::size_t>(g) >= parts.size())
        return "the line has no word for language " + std::to_string(g);
    part = parts[static_cast<std::size_t>(g)];
    auto split = Utf16::SplitLetters(part);
    if (!split) return "the word is not UTF-8";
    letters = std::move(*split);
    const int n = static_cast<int>(letters.size());
    if (Utf16::Length(part) != n) return "the word has letters beyond the Basic Multilingual Plane";
    if (n == 0) return "the word is empty";
    for (const std::string& c : letters)
        if (static_cast<unsigned char>(c[0]) < 0x20 || c == "\x7f") return "the word holds a control character";
    const int slots = answerPanel ? answerPanel->ChildCount() - 1 : 0;
    if (n > kMaxPool) return "the word has " + std::to_string(n) + " letters, more than " + std::to_string(kMaxPool);
    if (n > slots)
        return "the word has " + std::to_string(n) + " letters, more than the " + std::to_string(slots) + " slots";
    const int pool = PoolSizeFor(n);
    if (!letterPanel || letterPanel->ChildCount() < pool)
        return "the pool needs " + std::to_string(pool) + " letter tiles";
    if (n < pool && alphabet.empty()) return "no alphabet for the pool's other letters";
    return {};
}

void LevelScript::RefuseLevel(const std::string& why) {
    GetEngine().GetLog().Write("level " + std::to_string(level + 1) + " of pack " + std::to_string(curPack) +
                               " refused: " + why);
    // Nothing to play: no slots, no tiles, taps ignored; the menu button leads back.
    canPress = false;
    word.clear();
    wordLetters.clear();
    allLetters = 0;
    answerIDs.clear();
    lettersChar.clear();
    activeLetters.clear();
    hintLetters = 0;
    if (menuButton) menuButton->SetActive(true);
    if (answerGlow) answerGlow->SetActive(false);
    if (nextPanel) nextPanel->SetActive(false);
    if (letterPanel) letterPanel->SetActive(false);
    if (helperPanel) helperPanel->SetActive(false);
    if (networkPanel) networkPanel->SetActive(false);
    if (answerPanel)
        for (int i = 0; i < answerPanel->ChildCount(); ++i) answerPanel->Child(i).SetActive(false);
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

    // 1-2: screen furniture and texts.
    if (menuButton) menuButton->SetActive(true);
    if (answerGlow) answerGlow->SetActive(false);
    SetText(moneyText, std::to_string(prefs.GetInt("coins")));
    SetText(levelText, std::to_string(level + 1) + "/" + std::to_string(maxLevels));

    // 3-6: the word and fresh per-level state.
    word = candidate;
    wordLetters = std::move(letters);
    if (picture && picture->Image() && static_cast<std::size_t>(level) < images.size())
        picture->Image()->sprite = images[static_cast<std::size_t>(level)];
    allLetters = Utf16::Length(word);
    canPress = true;
    answerIDs.assign(static_cast<std::size_t>(allLetters), -1);
    hintLetters = 0;
    const int pool = PoolSizeFor(allLetters);
    lettersChar.assign(static_cast<std::size_t>(pool), std::string());
    activeLetters.assign(static_cast<std::size_t>(pool), 0);

    // 7: both rows share the answer panel's width.
    const float width = answerPanel->Size().x;
    answerSize = CellSize(width, allLetters);
    letterSize = CellSize(width, pool / 2);

    // 8: slots sized and emptied; the clear control (last child) always shown.
    const int answerChildren = answerPanel->ChildCount();
    for (int i = 0; i < answerChildren; ++i) {
        Element& slot = answerPanel->Child(i);
        slot.SetSize({answerSize, answerSize});
        if (i < allLetters) {
            slot.SetActive(true);
            SetMistakeMarker(i, false);
            if (slot.ChildCount() > AnswerParam::kFaceChild) {
                Element& face = slot.Child(AnswerParam::kFaceChild);
                face.localScale = {0, 0, 0};
                if (face.Text()) face.Text()->color = kWhite;
            }
        } else {
            slot.SetActive(i == answerChildren - 1);
        }
    }

    // 9-11: panels, the grid and the hint column beside it.
    if (nextPanel) nextPanel->SetActive(false);
    letterPanel->SetActive(true);
    if (helperPanel) helperPanel->SetActive(true);
    const int rightInset = Nearest(letterSize + kSlotSpacing);
    if (GridLayoutPart* grid = letterPanel->Grid()) {
        grid->cellSize = {letterSize, letterSize};
        grid->padding.right = rightInset;
    }
    if (helperPanel) {
        const float l = static_cast<float>(pool);
        const float x = letterSize * l * 0.25f + (l * 0.5f - 1) * 5 - static_cast<float>(rightInset) * 0.5f;
        helperPanel->SetOffsetMin({x, helperPanel->OffsetMin().y});
        for (int b = 0; b < std::min(2, helperPanel->ChildCount()); ++b)
            helperPanel->Child(b).SetSize({letterSize, letterSize});
        if (helperPanel->ChildCount() > 1 && helperPanel->Child(1).Button())
            helperPanel->Child(1).Button()->interactable = true;
    }

    // 12: the pool's tiles up, the rest hidden.
    for (int i = 0; i < letterPanel->ChildCount(); ++i) {
        Element& tile = letterPanel->Child(i);
        if (i < pool) {
            tile.SetActive(true);
            tile.localScale = {1, 1, 1};
            if (LetterParam* p = tile.GetComponent<LetterParam>()) p->ShowLetter();
            activeLetters[static_cast<std::size_t>(i)] = 1;
        } else {
            tile.SetActive(false);
        }
    }

    // 13-14: the word's letters scattered at random, the rest drawn from the alphabet.
    Random& random = engine.GetRandom();
    const auto label = [&](int i, const std::string& text) {
        lettersChar[static_cast<std::size_t>(i)] = text;
        Element& tile = letterPanel->Child(i);
        if (tile.ChildCount() > 0) SetText(&tile.Child(0), text);
    };
    for (const std::string& c : wordLetters) {
        int i = random.Range(0, pool);
        while (!lettersChar[static_cast<std::size_t>(i)].empty()) i = random.Range(0, pool);
        label(i, c);
    }
    for (int i = 0; i < pool; ++i)
        if (lettersChar[static_cast<std::size_t>(i)].empty())
            label(i, alphabet[static_cast<std::size_t>(random.Range(0, static_cast<int>(alphabet.size())))]);

    // 15: the crowd figures for this level arrive later, if at all.
    if (networkPanel) networkPanel->SetActive(false);
    networkPercent = 0;
    networkPeople = 0;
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

void LevelScript::AddLetter_m(int letterID) {
    // A tile already placed (or taken out by a hint) is not in the pool and cannot be placed twice.
    const bool inPool = letterID >= 0 && static_cast<std::size_t>(letterID) < activeLetters.size() &&
                        activeLetters[static_cast<std::size_t>(letterID)] == 1;
    if (inPool) {
        const auto empty = std::find(answerIDs.begin(), answerIDs.end(), -1);
        if (empty != answerIDs.end()) {
            const int i = static_cast<int>(empty - answerIDs.begin());
            *empty = letterID;
            SetSlotText(i, lettersChar[static_cast<std::size_t>(letterID)]);
            if (Element* slot = Slot(i))
                if (AnswerParam* p = slot->GetComponent<AnswerParam>()) p->ShowAnswer();
            if (Element* tile = Tile(letterID))
                if (LetterParam* p = tile->GetComponent<LetterParam>()) p->HideLetter();
            activeLetters[static_cast<std::size_t>(letterID)] = 0;
        }
    }
    CheckWord();
}

void LevelScript::RemoveLetter_m(int answerID) {
    if (answerID < 0 || static_cast<std::size_t>(answerID) >= answerIDs.size()) return;
    const int t = answerIDs[static_cast<std::size_t>(answerID)];
    if (t < 0 || answerID < hintLetters) return;
    if (Element* tile = Tile(t))
        if (LetterParam* p = tile->GetComponent<LetterParam>()) p->ShowLetter();
    activeLetters[static_cast<std::size_t>(t)] = 1;
    if (Element* slot = Slot(answerID))
        if (AnswerParam* p = slot->GetComponent<AnswerParam>()) p->HideAnswer();
    answerIDs[static_cast<std::size_t>(answerID)] = -1;
    canCheckWord = false;
}

void LevelScript::RemoveAllLetters_m() {
    bool emptied = false;
    for (int i = hintLetters; i < allLetters; ++i) {
        if (answerIDs[static_cast<std::size_t>(i)] < 0) continue;
        RemoveLetter_m(i);
        emptied = true;
    }
    if (emptied) PlayClip(clickSound);
}

// --- Word check ------------------------------------------------------------------------------

void LevelScript::CheckWord() {
    const auto filled = std::count_if(answerIDs.begin(), answerIDs.end(), [](int id) { return id >= 0; });
    if (filled != allLetters) return;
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
    for (int i = hintLetters; i < allLetters; ++i)
        if (answerIDs[static_cast<std::size_t>(i)] >= 0) SetMistakeMarker(i, shown);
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
    answerWord.clear();
    std::vector<const std::string*> answerLetters;
    for (int i = 0; i < allLetters; ++i) {
        const std::string& label = lettersChar[static_cast<std::size_t>(answerIDs[static_cast<std::size_t>(i)])];
        answerWord += label;
        answerLetters.push_back(&label);
    }
    log.Write(answerWord);

    // Compared slot by slot: with one-letter labels this is the character comparison, and a label
    // that is empty or longer (an odd alphabet entry) marks its own slot, not the ones after it.
    int lastMistakeID = 0;
    int differences = 0;
    for (int i = 0; i < allLetters; ++i) {
        if (*answerLetters[static_cast<std::size_t>(i)] != wordLetters[static_cast<std::size_t>(i)]) {
            lastMistakeID = i;
            ++differences;
        }
    }
    if (differences == 0) {
        // Only the check of a level still in play may end it.
        if (canPress) EndLevel();
        FinishCheck();
        co_return;
    }

    PlayClip(errorSound);
    log.Write(std::to_string(allLetters) + " " + std::to_string(Utf16::Length(answerWord)) + "-" + answerWord);
    t = 0;
    if (differences == 1) {
        checkPhase = CheckPhase::OneMistake;
        SetMistakeMarker(lastMistakeID, true);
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

// --- Level end -----------------------------------------------------------------------------------

void LevelScript::EndLevel() {
    canPress = false;
    ++level;
    GetEngine().GetLog().Write("level " + std::to_string(level) + " of pack " + std::to_string(curPack) + " solved");
}

} // namespace sw
