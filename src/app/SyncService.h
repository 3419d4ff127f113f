#pragma once
// The game's side of the sync: it keeps "sync.json" (sync/SyncState) as one more file of the data
// folder's store, folds the local progress into the replica before each exchange, runs the
// exchanges with the server (sync/SyncExchange) and lays the merged record over the local files at a
// calm moment (on the menu, never mid-stroke or mid-word) in one commit with them.
//
//   when                                   what
//   start, resume (once linked)            pull: one exchange
//   a few seconds after a local change     push: one exchange, changes batched
//   no reply                               back off: 5 s, doubling up to 5 min
//
// The game never waits for it: every exchange is polled once per frame, before the frame.

#include "app/Comfort.h"
#include "platform/Engine.h"
#include "sync/SyncExchange.h"
#include "sync/SyncFold.h"
#include "sync/SyncState.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw {

class HttpClient;
class MainScript;
class SaveGame;

class SyncService {
  public:
    static constexpr double kPushDelay = 3;     // seconds after a change before it is pushed
    static constexpr double kFirstBackOff = 5;  // seconds after a failed exchange
    static constexpr double kLastBackOff = 300; // the longest wait between tries
    static constexpr const char* kBeforeLinkFolder = "before-link";

    struct Parts {
        HttpClient* http = nullptr;
        std::string baseUrl; // ends with '/'; empty: no server
        SaveGame* save = nullptr;
        MainScript* main = nullptr;
        Comfort* comfort = nullptr;
        std::function<bool()> calm;      // true on the menu, with nothing under way
        std::function<void()> refreshed; // after the merged record changed what the screens show
    };

    SyncService(Engine& engine, Parts parts);
    ~SyncService();
    SyncService(const SyncService&) = delete;
    SyncService& operator=(const SyncService&) = delete;

    // Before every frame: polls the exchange, starts the one that is due, applies a merge when calm.
    void BeforeFrame();
    // The app was paused or resumed (a resume pulls).
    void OnPause(bool paused);

    // The code to show (made now when there is none; the device then syncs with it). Empty when the
    // secure source failed.
    std::string ShowCode();
    const SyncState& State() const { return state_->state; }

    // One exchange now, waiting on the wall clock (the automation's syncNow): "ok", "offline",
    // "refused".
    std::string SyncNow(double timeoutSeconds);
    // Starts linking with a typed code, which replaces the local progress (a copy of the replaced
    // files is kept first); the frames go on, and done is called with "linked", "unknown", "bad" or
    // "offline" from a later BeforeFrame ("bad" at once for what is not a whole code).
    using Done = std::function<void(const std::string& result)>;
    void StartLink(const std::string& typed, Done done);
    bool Linking() const { return link_ != nullptr; }
    // The same, waited for on the wall clock (the automation's syncLink); returns the result.
    std::string Link(const std::string& typed, double timeoutSeconds);
    // Whether the local progress is more than a first start's (linking then asks first).
    bool HasOwnProgress() const;
    // The device stops syncing and forgets its code; its progress stays.
    void Unlink();
    // Deletes the server's copy and then unlinks; done gets "ok", "offline" or "refused" from a
    // later BeforeFrame.
    void StartForget(Done done);

    nlohmann::json Snapshot() const;

  private:
    struct Shared {
        SyncState state;
        bool dirty = false;
    };
    SyncSettings LocalSettings() const;
    void Start();
    void Finished(SyncExchange::Result r);
    bool ApplyPending(bool replace);
    void ApplySettings(const SyncSettings& changed);
    void KeepCopyBeforeLink();
    std::string Signature() const;
    SyncExchange::Result Wait(SyncExchange& exchange, double timeoutSeconds);
    void PollLink();
    void PollForget();
    double Now() const;

    Engine& engine_;
    Parts parts_;
    Store* store_ = nullptr;
    int sourceId_ = 0;
    std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
    std::unique_ptr<SyncExchange> exchange_;
    std::unique_ptr<SyncExchange> link_; // a typed code being tried
    std::string linkCode_;
    Done linkDone_;
    std::shared_ptr<HttpRequest> forget_; // the DELETE under way
    Done forgetDone_;
    std::optional<SyncRecord> pending_; // merged, waiting for a calm moment
    bool started_ = false;
    double dueAt_ = -1; // when the next exchange starts; < 0: none due
    double backOff_ = kFirstBackOff;
    std::string signature_; // of the local progress at the last look
};

} // namespace sw
