/*
 * Polls the store once a frame from a routine started on the first frame, shows the notice at the
 * first failure and then ends, so a later failure brings no second one.
 */
#include "menu/SaveNotice.h"

#include "platform/Element.h"
#include "platform/Engine.h"
#include "platform/Store.h"
#include "state/LangSystem.h"
#include "state/PrefKeys.h"

namespace sw {

void SaveNotice::OnFirstFrame() {
    StartRoutine(WatchAnim());
}

Routine SaveNotice::WatchAnim() {
    Engine& engine = GetEngine();
    for (;;) {
        // Fetched anew each frame; while there is no store, the wait simply goes on.
        const Store* store = engine.GetStore();
        if (store && store->Failing()) break;
        co_await NextFrame();
    }
    told_ = true;
    if (label && label->Text())
        label->Text()->text =
            LangSystem::Text(LangSystem::lng.saveFailed, engine.Prefs().GetInt(PrefKeys::kLanguage));
    if (panel) panel->SetActive(true);
    co_await WaitSeconds(seconds);
    if (panel) panel->SetActive(false);
}

} // namespace sw
