#include "level/LevelHints.h"

#include "level/LevelScript.h"
#include "level/LevelView.h"
#include "platform/Element.h"
#include "platform/Engine.h"
#include "services/MyFacebook.h"
#include "state/Coins.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"

namespace sw {

LevelScript& LevelHints::Level() const {
    return *Get<LevelScript>();
}

void LevelHints::Attach(LevelView& view) {
    view.hint1->Button()->onClick = [this] { HintOneLetter(); };
    view.hint2->Button()->onClick = [this] { HintAllLetter(); };
    view.SetHintPrices(hint1Coins, hint2Coins);
}

bool LevelHints::PayForHint(int price) {
    if (!Coins::Spend(GetEngine().Prefs(), price)) {
        if (buyCoinsPanel) buyCoinsPanel->SetActive(true);
        return false;
    }
    Level().ShowCoins();
    return true;
}

void LevelHints::StoreHint(bool wordHint) {
    if (!saveGame) return;
    sheetsSave* entry = saveGame->save.SheetFor(Level().CurPack());
    if (!entry) return;
    if (wordHint)
        entry->isHint2 = 1;
    else
        entry->hint1Count = Level().HintLetters();
    entry->language = GetEngine().Prefs().GetInt(PrefKeys::kLanguage);
    saveGame->SaveSheets();
}

void LevelHints::HintOneLetter() {
    LevelScript& level = Level();
    if (!level.CanHintLetter()) return;
    // Nothing to fix (no level in play, or every slot fixed): no coins are taken.
    if (!level.CanPress() || level.HintLetters() >= level.AllLetters()) return;
    if (!PayForHint(hint1Coins)) return;
    level.FixNextLetter();
    level.Click();
    MyFacebook::LogUseHint1Event(level.CurPack(), level.Level() + 1);
    StoreHint(false);
}

void LevelHints::HintAllLetter() {
    LevelScript& level = Level();
    if (!level.CanPress() || level.AllLetters() == 0) return;
    // Once per level: the button is off after use, and a second call must not charge again.
    if (!level.view->WordHintTappable()) return;
    if (!PayForHint(hint2Coins)) return;
    level.KeepOnlyWordLetters();
    level.Click();
    MyFacebook::LogUseHint2Event(level.CurPack(), level.Level() + 1);
    StoreHint(true);
}

void LevelHints::ReplayHints() {
    if (!saveGame) return;
    LevelScript& level = Level();
    sheetsSave* entry = saveGame->save.SheetFor(level.CurPack());
    if (!entry) return;
    if (entry->language != GetEngine().Prefs().GetInt(PrefKeys::kLanguage)) {
        // Bought for another language's word: lost. Stored with the next save.
        entry->hint1Count = 0;
        entry->isHint2 = 0;
        return;
    }
    // A stored count beyond the word (a damaged file) stops at its last slot.
    for (int i = 0; i < entry->hint1Count && level.HintLetters() < level.AllLetters(); ++i)
        level.FixNextLetter();
    if (entry->isHint2 == 1 && level.AllLetters() > 0) level.KeepOnlyWordLetters();
}

} // namespace sw
