#include "services/MyFacebook.h"

#include "platform/Engine.h"

namespace sw {

AnalyticsKit* MyFacebook::kit = nullptr;

void MyFacebook::OnCreate() {
    if (!kit) return;
    if (kit->IsInitialized()) {
        kit->ActivateApp();
        return;
    }
    Engine* engine = &GetEngine();
    kit->Init(
        [] {
            if (kit && kit->IsInitialized()) kit->ActivateApp();
        },
        // The kit covers the game with screens of its own: stop the game clock meanwhile.
        [engine](bool isGameShown) { engine->GetClock().timeScale = isGameShown ? 1.0f : 0.0f; });
}

void MyFacebook::OnPause(bool paused) {
    if (paused || !kit) return;
    if (kit->IsInitialized()) {
        kit->ActivateApp();
        return;
    }
    // A failed start is tried again on resume; this completion does not ask again.
    kit->Init([] {
        if (kit) kit->ActivateApp();
    });
}

void MyFacebook::LogCompleteLevelEvent(int pack, int level, int percent) {
    if (kit)
        kit->LogEvent("Complete level", 1.0f,
                      {{"Pack", pack}, {"Level", level}, {"Eraser percent", percent}});
}

void MyFacebook::LogUseHint1Event(int pack, int level) {
    if (kit) kit->LogEvent("Use hint 1", 1.0f, {{"Pack", pack}, {"Level", level}});
}

void MyFacebook::LogUseHint2Event(int pack, int level) {
    if (kit) kit->LogEvent("Use hint 2", 1.0f, {{"Pack", pack}, {"Level", level}});
}

void MyFacebook::AppEvent(const std::string& eventParam) {
    if (kit) kit->LogEvent(eventParam);
}

} // namespace sw
