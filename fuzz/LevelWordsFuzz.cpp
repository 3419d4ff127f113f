// Word lists and the alphabet list as the level controller meets them: a line
// of a pack's word list and the alphabet list, in any language and at any
// level index, either set up a playable level or are refused, leaving an idle
// screen. Then letter taps from the input play it, and spelling the word
// solves it.
//
// Input: byte 0 the language index (0..8, 8 is out of range), byte 1 the level
// index (signed), then the alphabet list, a NUL, the word list, a NUL, and the
// tap script (one byte per tap).

#include "FuzzCheck.h"
#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "platform/Engine.h"
#include "platform/Split.h"
#include "platform/headless/HeadlessBackend.h"
#include "state/SaveGame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 16;

// The game's level screen with the controller attached as the scene attaches it.
struct Scene {
    sw::HeadlessBackend backend;
    sw::Engine engine{backend, sw::ScreenInfo{}, 99};
    sw::LevelScript* level = nullptr;
    sw::Element* letterPanel = nullptr;
    sw::Element* answerPanel = nullptr;

    Scene() {
        sw::LevelView& view = sw::LevelView::Build(engine.Root());
        view.screen->SetActive(true);
        sw::Element& controller = view.screen->AddChild("controller");
        level = &controller.AddComponent<sw::LevelScript>();
        auto& save = controller.AddComponent<sw::SaveGame>();
        save.writeInBackground = false;
        answerPanel = view.answerPanel;
        letterPanel = view.letterPanel;
        auto panel = [&](const char* name, bool text = false) {
            sw::Element& e = engine.Root().AddChild(name);
            e.AddImage();
            if (text) e.AddText();
            return &e;
        };
        level->Attach(view);
        level->moneyText = panel("moneyText", true);
        level->winPanel = panel("winPanel");
    }
};

int TileFor(const sw::LevelScript& level, const std::string& letter) {
    const auto& labels = level.LettersChar();
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == letter && level.ActiveLetters()[i] == 1) return static_cast<int>(i);
    return -1;
}

// Every filled slot holds a tile that has left the pool, and no tile is in two slots.
void CheckSlots(const sw::LevelScript& level) {
    const auto& ids = level.AnswerIDs();
    const auto& active = level.ActiveLetters();
    FUZZ_CHECK(static_cast<int>(ids.size()) == level.AllLetters());
    FUZZ_CHECK(active.size() == level.LettersChar().size());
    std::vector<int> used(active.size(), 0);
    for (int id : ids) {
        if (id < 0) continue;
        FUZZ_CHECK(id < static_cast<int>(active.size()));
        FUZZ_CHECK(active[static_cast<size_t>(id)] == 0);
        FUZZ_CHECK(++used[static_cast<size_t>(id)] == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int language = data[0] % 9;
    const int levelIndex = static_cast<int8_t>(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t a = rest.find('\0');
    const std::string_view alphabet = rest.substr(0, a);
    rest = a == std::string_view::npos ? std::string_view() : rest.substr(a + 1);
    const size_t w = rest.find('\0');
    const std::string_view wordList = rest.substr(0, w);
    const std::string_view taps = w == std::string_view::npos ? std::string_view() : rest.substr(w + 1);

    Scene scene;
    sw::LevelScript& level = *scene.level;
    scene.engine.Prefs().SetInt("language", language);
    level.alphabetFile = std::string(alphabet);
    scene.engine.CreateComponents();
    level.curPack = 1;
    level.words = sw::Split(wordList, '\n');
    level.maxLevels = static_cast<int>(level.words.size());
    level.SetLevel(levelIndex);
    level.LoadAlphabet();
    const bool ok = level.NextLevel();
    scene.engine.RunFrame(kDt);

    if (!ok) {
        FUZZ_CHECK(!level.CanPress());
        FUZZ_CHECK(level.PoolSize() == 0 && level.AllLetters() == 0);
        level.AddLetter(0);
        level.RemoveLetter(0);
        level.RemoveAllLetters();
        scene.engine.RunFrame(kDt);
        FUZZ_CHECK(level.PoolSize() == 0);
        return 0;
    }
    const int n = level.AllLetters();
    FUZZ_CHECK(n >= 1 && n <= sw::LevelScript::kMaxPool);
    FUZZ_CHECK(static_cast<int>(level.Letters().size()) == n);
    FUZZ_CHECK(level.PoolSize() >= n && level.PoolSize() <= sw::LevelScript::kMaxPool);
    // Every letter of the word is somewhere in the pool.
    for (const std::string& letter : level.Letters())
        FUZZ_CHECK(TileFor(level, letter) >= 0);
    CheckSlots(level);

    for (unsigned char t : taps.substr(0, 64)) {
        const int target = t >> 2;
        switch (t & 3) {
        case 0:
            if (target < level.PoolSize() && level.ActiveLetters()[static_cast<size_t>(target)])
                level.AddLetter(target);
            break;
        case 1:
            if (target < level.AllLetters()) level.RemoveLetter(target);
            break;
        case 2:
            level.RemoveAllLetters();
            break;
        default:
            scene.engine.RunFrame(kDt);
            break;
        }
        CheckSlots(level);
    }

    // Spelling the word solves the level, whatever the taps left in the slots.
    for (int i = 0; i < 40 && !level.CanPress(); ++i)
        scene.engine.RunFrame(kDt);
    if (level.Level() != levelIndex) return 0; // the taps already solved it
    level.RemoveAllLetters();
    for (int i = 0; i < 40 && !level.CanPress(); ++i)
        scene.engine.RunFrame(kDt);
    for (const std::string& letter : level.Letters()) {
        const int tile = TileFor(level, letter);
        FUZZ_CHECK(tile >= 0);
        level.AddLetter(tile);
    }
    for (int i = 0; i < 16; ++i)
        scene.engine.RunFrame(kDt);
    FUZZ_CHECK(level.Level() == levelIndex + 1);
    return 0;
}
