#pragma once
// Analytics events: an app activation on each start and resume, and three moments of play logged
// as named events. While the kit covers the game the game clock stands still.

#include "platform/AnalyticsKit.h"
#include "platform/Component.h"

#include <string>

namespace sw {

class MyFacebook : public Component {
  public:
    // The app's analytics kit, set before the scene's components are created; null: events go nowhere.
    static AnalyticsKit* kit;

    // "Complete level" with Pack, Level (from 1), Eraser percent (0..100).
    static void LogCompleteLevelEvent(int pack, int level, int percent);
    // "Use hint 1" / "Use hint 2" with Pack and Level (from 1).
    static void LogUseHint1Event(int pack, int level);
    static void LogUseHint2Event(int pack, int level);
    // An event of the given name with no value and no parameters.
    static void AppEvent(const std::string& eventParam);

    void OnCreate() override;
    void OnPause(bool paused) override;
};

} // namespace sw
