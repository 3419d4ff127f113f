#include "app/KeyboardPlay.h"

#include "app/GameScene.h"
#include "app/SyncPanel.h"
#include "level/LevelScript.h"
#include "level/Utf16.h"

namespace sw {

namespace {

// Stops at the first byte that cannot start a character, or at a character cut off by the end, and
// returns what was decoded up to there.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) return out;
        // Keeps the payload bits of the lead byte. For the bytes D0 B6 the length is 2, the mask
        // 1F leaves 10, and adding the next six bits gives 436, the letter ж.
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string Encode(char32_t cp) {
    std::string out;
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
        out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    else if (cp < 0x10000)
        out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    else
        out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    return out;
}

char32_t Upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    // F7 is the division sign and has no case. FF is left out because its capital lies outside
    // Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32; // Latin-1 accented letters
    if (c >= 0x430 && c <= 0x44F) return c - 32;            // Cyrillic а..я
    // This block sits 80 above its capitals and not 32: ё is 451 and Ё is 401.
    if (c >= 0x450 && c <= 0x45F) return c - 80;            // ё and the other extended Cyrillic
    return c;
}

// The plain letter under an accented upper-case one of the game's alphabets; others unchanged.
char32_t Base(char32_t c) {
    // U+00C0..U+00DF: ÀÁÂÃÄÅ Æ Ç ÈÉÊË ÌÍÎÏ Ð Ñ ÒÓÔÕÖ × Ø ÙÚÛÜ Ý Þ ß ('.' keeps the letter as it is).
    static constexpr char kLatin1[] = "AAAAAA.CEEEEIIII.NOOOOO.OUUUUY..";
    if (c >= 0xC0 && c <= 0xDF && kLatin1[c - 0xC0] != '.') return static_cast<char32_t>(kLatin1[c - 0xC0]);
    if (c == 0x401) return 0x415; // Ё is typed as Е
    return c;
}

} // namespace

std::string KeyboardPlay::BaseLetter(const std::string& utf8Letter) {
    std::string out;
    for (char32_t c : Decode(utf8Letter))
        out += Encode(Base(Upper(c)));
    return out;
}

void KeyboardPlay::OnKey(const KeyInput& key) {
    if (!key.text.empty())
        OnText(key.text);
    else if (key.key == Key::Backspace)
        OnBackspace();
    else if (key.key == Key::Escape)
        OnEscape();
}

std::string KeyboardPlay::UpperLetter(const std::string& utf8Letter) {
    std::string out;
    for (char32_t c : Decode(utf8Letter))
        out += Encode(Upper(c));
    return out;
}

void KeyboardPlay::OnText(const std::string& utf8) {
    // The sync panel's code field takes the keys while it is open.
    if (scene_.GetSyncPanel().Typing()) return scene_.GetSyncPanel().Type(utf8);
    for (char32_t c : Decode(utf8)) {
        if (scene_.CloseTopPanel(false)) return; // a dialog on top takes no letters
        LevelScript* l = scene_.Level();
        if (!l || !scene_.Elements().levelPanel->ActiveInHierarchy()) return;
        const std::string letter = Encode(Upper(c));
        const auto& labels = l->LettersChar();
        const auto& active = l->ActiveLetters();
        // The letter itself first; only when the pool has none left, a tile with it under an accent
        // (a keyboard without Ê still spells FENÊTRE). An accented key never stands for a plain tile.
        int pick = -1;
        for (size_t i = 0; i < labels.size() && pick < 0; ++i)
            if (active[i] == 1 && labels[i] == letter) pick = static_cast<int>(i);
        if (pick < 0 && Encode(Base(Upper(c))) == letter)
            for (size_t i = 0; i < labels.size() && pick < 0; ++i)
                if (active[i] == 1 && BaseLetter(labels[i]) == letter) pick = static_cast<int>(i);
        if (pick >= 0) scene_.Tap("letter:" + std::to_string(pick));
    }
}

void KeyboardPlay::OnBackspace() {
    if (scene_.GetSyncPanel().Typing()) return scene_.GetSyncPanel().Type("\b");
    LevelScript* l = scene_.Level();
    if (!l || !scene_.Elements().levelPanel->ActiveInHierarchy() || scene_.CloseTopPanel(false)) return;
    const auto& ids = l->AnswerIDs();
    for (int i = static_cast<int>(ids.size()) - 1; i >= l->HintLetters(); --i) {
        if (ids[static_cast<size_t>(i)] >= 0) {
            scene_.Tap("slot:" + std::to_string(i));
            return;
        }
    }
}

void KeyboardPlay::OnEscape() {
    if (scene_.CloseTopPanel(true)) return;
    const SceneElements& e = scene_.Elements();
    if (e.levelPanel->ActiveInHierarchy()) {
        scene_.LeaveLevel();
        return;
    }
    if (canQuit_ && e.menuPanel->ActiveInHierarchy() && e.quitPanel) e.quitPanel->SetActive(true);
}

} // namespace sw
