#pragma once
// The preference keys, in one place: they are the names in the preferences file, which stored games
// rely on, so they never change.

#include <string>

namespace sw {

struct PrefKeys {
    static constexpr const char* kCoins = "coins";       // the coin balance
    static constexpr const char* kLanguage = "language"; // the language index
    static constexpr const char* kSounds = "sounds";     // 1 sound on, 0 off
    static constexpr const char* kComplete = "complete"; // levels solved over all packs
    static constexpr const char* kDailyCoins = "dcoins"; // the day of the last daily bonus

    // Solved levels of the pack (the level it opens on).
    static std::string Pack(int pack) { return "pack" + std::to_string(pack); }
    // Ink left on the pack's cover while its level is under way (0..1).
    static std::string Ink(int pack) { return "eraser" + std::to_string(pack); }
    // 1 from the end of the pack's last level until its bonus is paid (the win panel's button, or
    // the next start when the game was closed at the win panel).
    static std::string PackBonus(int pack) { return "bonus" + std::to_string(pack); }
    static constexpr const char* kPackBonusPrefix = "bonus";
};

} // namespace sw
