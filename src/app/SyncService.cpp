/*
 * Keeps one replica of the progress, shared with the store's writer through state_, and moves it
 * between the local files and the server. BeforeFrame drives it: a changed signature sets dueAt_,
 * Start folds the local progress into the replica and opens an exchange, Finished parks the merged
 * record in pending_, and ApplyPending lays it over the files once the game is calm. Linking and
 * forgetting run beside this as requests of their own, polled in the same frame call. SyncNow and
 * Link go through the same steps but block until there is a reply or the time is up.
 */
#include "app/SyncService.h"

#include "menu/MainScript.h"
#include "platform/FileSystem.h"
#include "platform/Http.h"
#include "platform/Store.h"
#include "state/DataFiles.h"
#include "state/PrefKeys.h"
#include "state/SaveGame.h"
#include "sync/TransferCode.h"

#include <algorithm>
#include <chrono>

namespace sw {

using nlohmann::json;

// A file that is missing, unreadable or damaged leaves the default state in place; when that has
// no device id, a fresh state is made. If that fails too, the device id stays empty.
SyncService::SyncService(Engine& engine, Parts parts)
    : engine_(engine), parts_(std::move(parts)), store_(engine.GetStore()) {
    Log& log = engine_.GetLog();
    if (store_) {
        std::string text;
        const ReadStatus status = ReadFileStatus(JoinPath(store_->Folder(), SyncState::kFileName), text);
        if (status == ReadStatus::Ok) {
            if (auto read = SyncState::FromText(text))
                state_->state = std::move(*read);
            else
                log.Write(std::string("sync: ") + SyncState::kFileName +
                          " is damaged; this device is not linked");
        } else if (status != ReadStatus::Missing) {
            log.Write(std::string("sync: ") + SyncState::kFileName + " is " + DescribeReadStatus(status) +
                      "; this device is not linked");
        }
        // The producer holds the shared state and not this, so it does not depend on the service's
        // lifetime.
        std::shared_ptr<Shared> shared = state_;
        sourceId_ = store_->AddSource(SyncState::kFileName, [shared]() -> Store::Producer {
            // An empty producer means there is nothing to write. The flag is cleared as the copy
            // is taken, so a change made while the text is being written marks the state again for
            // the next commit.
            if (!shared->dirty) return {};
            shared->dirty = false;
            // The text (covers in Base64) is made on the writer thread, from a copy taken now.
            auto copy = std::make_shared<const SyncState>(shared->state);
            return [copy] { return Store::Parts{std::make_shared<const std::string>(copy->ToText())}; };
        });
    }
    if (state_->state.device.empty()) {
        if (auto fresh = SyncState::Fresh()) state_->state = std::move(*fresh);
    }
}

SyncService::~SyncService() {
    if (!store_) return;
    // The flush must come before RemoveSource, since it is the source that hands over the last
    // state.
    if (state_->dirty) store_->Flush();
    store_->RemoveSource(sourceId_);
}

double SyncService::Now() const {
    return engine_.GetClock().unscaledTime;
}

SyncSettings SyncService::LocalSettings() const {
    const Preferences& prefs = engine_.Prefs();
    SyncSettings s;
    s["language"] = prefs.GetInt(PrefKeys::kLanguage);
    // Sounds is left out until the player has a stored value, so an unset switch is not folded in
    // as a choice.
    if (prefs.HasKey(PrefKeys::kSounds)) s["sounds"] = prefs.GetInt(PrefKeys::kSounds);
    if (parts_.comfort) {
        const ComfortChoices& c = parts_.comfort->Choices();
        s["largeTiles"] = c.largeTiles;
        s["highContrast"] = c.highContrast;
        s["reducedMotion"] = c.reducedMotion;
    }
    return s;
}

// What a change of the synced progress changes, cheaply: looked at every frame, so it reads sizes
// and hint fields, never a cover's bytes.
std::string SyncService::Signature() const {
    const Preferences& prefs = engine_.Prefs();
    std::string s = std::to_string(prefs.GetInt(PrefKeys::kCoins)) + prefs.GetString(PrefKeys::kDailyCoins);
    for (const auto& [name, value] : LocalSettings())
        s += ',' + std::to_string(value);
    for (int pack : DataFiles::PackIds()) {
        // Each pack adds a part such as ";1,0.500000", and with a saved sheet its cover size, hint
        // fields and language follow.
        s += ';' + std::to_string(prefs.GetInt(PrefKeys::Pack(pack))) + ',' +
             std::to_string(prefs.GetFloat(PrefKeys::Ink(pack)));
        if (!parts_.save) continue;
        if (const sheetsSave* e = parts_.save->save.SheetFor(pack))
            s += ',' + std::to_string(e->bytes.size()) + ',' + std::to_string(e->hint1Count) + ',' +
                 std::to_string(e->isHint2) + ',' + std::to_string(e->language);
    }
    return s;
}

void SyncService::BeforeFrame() {
    SyncState& st = state_->state;
    if (!started_) {
        started_ = true;
        // The first look is only the baseline, so progress loaded at start does not count as a
        // change.
        signature_ = Signature();
        if (st.linked) dueAt_ = Now(); // the pull at start
    }
    if (exchange_) {
        const auto r = exchange_->Poll();
        if (r != SyncExchange::Result::Running) Finished(r);
    }
    PollLink();
    PollForget();
    // This comes before the signature is compared: ApplyPending takes a new signature, so the
    // figures it has just written are not pushed back as a local change.
    if (pending_ && (!parts_.calm || parts_.calm())) ApplyPending(false);
    if (!st.linked || parts_.baseUrl.empty()) return;
    const std::string sig = Signature();
    if (sig != signature_) {
        signature_ = sig;
        // The time is brought forward but never put off, so steady play cannot delay a push. A
        // change at 10 s sets 13; another at 12 s leaves it, as 13 is not later than 15. A
        // back-off due at 200 is cut to 15 by that same change.
        if (dueAt_ < 0 || dueAt_ > Now() + kPushDelay) dueAt_ = Now() + kPushDelay;
    }
    // No exchange starts while a merge waits, because its result would overwrite pending_.
    if (!exchange_ && !pending_ && dueAt_ >= 0 && Now() >= dueAt_) Start();
}

void SyncService::OnPause(bool paused) {
    // Only the due time is set, replacing any back-off; the next BeforeFrame starts the exchange.
    if (!paused && state_->state.linked) dueAt_ = Now();
}

void SyncService::Start() {
    SyncState& st = state_->state;
    // Cleared before the checks, so a missing part does not bring a new try every frame. Callers
    // have to look at exchange_ to see whether one was started.
    dueAt_ = -1;
    if (!parts_.save || !parts_.http || parts_.baseUrl.empty()) return;
    SyncFold::Fold(engine_.Prefs(), parts_.save->save, LocalSettings(), st);
    state_->dirty = true;
    exchange_ = std::make_unique<SyncExchange>(*parts_.http, parts_.baseUrl, st.code, st.replica,
                                               SyncExchange::Mode::Sync);
}

void SyncService::Finished(SyncExchange::Result r) {
    SyncState& st = state_->state;
    switch (r) {
    case SyncExchange::Result::Ok:
        st.last = SyncState::Last::Ok;
        pending_ = exchange_->Merged();
        backOff_ = kFirstBackOff;
        break;
    case SyncExchange::Result::Offline:
        st.last = SyncState::Last::Offline;
        // Repeated failures wait 5, 10, 20, 40, 80, 160 and then 300 s, as 320 is capped. An
        // answer of Ok goes back to 5.
        dueAt_ = Now() + backOff_;
        backOff_ = std::min(backOff_ * 2, kLastBackOff);
        break;
    default:
        // The server would not take the record: tried again at the next change or start.
        st.last = SyncState::Last::Refused;
        break;
    }
    state_->dirty = true;
    exchange_.reset();
}

// With replace, the pending record takes the replica's place, as after a link; otherwise the two
// are merged. Returns whether anything local changed.
bool SyncService::ApplyPending(bool replace) {
    if (!pending_ || !parts_.save) return false;
    SyncState& st = state_->state;
    const SyncSettings local = LocalSettings();
    if (replace) {
        st.replica = std::move(*pending_);
    } else {
        st.replica.Merge(*pending_);
        // What the player did while the exchange was under way joins the replica before the files
        // take its figures, and goes to the server with the next push.
        SyncFold::Fold(engine_.Prefs(), parts_.save->save, local, st);
        // A difference means this device knows something the server's record lacks, so a push
        // follows; equal records need none.
        if (!(st.replica == *pending_)) dueAt_ = Now() + kPushDelay;
    }
    pending_.reset();
    const SyncApplied applied = SyncFold::Apply(st, engine_.Prefs(), parts_.save->save, local, replace);
    for (int pack : applied.packs)
        parts_.save->MarkChanged(pack);
    if (!applied.packs.empty()) parts_.save->SaveSheets();
    ApplySettings(applied.settings);
    state_->dirty = true;
    // Taken after the files and settings are written, so that it covers them.
    signature_ = Signature();
    if (applied.Any() && parts_.refreshed) parts_.refreshed();
    return applied.Any();
}

void SyncService::ApplySettings(const SyncSettings& changed) {
    Preferences& prefs = engine_.Prefs();
    for (const auto& [name, value] : changed) {
        if (name == "language" && parts_.main) parts_.main->ChangeLanguage(value);
        if (name == "sounds" && parts_.main) {
            prefs.SetInt(PrefKeys::kSounds, value != 0);
            parts_.main->SetSounds(false);
        }
    }
    if (!parts_.comfort) return;
    // Starts from the present choices, so a setting not named in changed keeps its value.
    ComfortChoices c = parts_.comfort->Choices();
    if (auto it = changed.find("largeTiles"); it != changed.end()) c.largeTiles = it->second != 0;
    if (auto it = changed.find("highContrast"); it != changed.end()) c.highContrast = it->second != 0;
    if (auto it = changed.find("reducedMotion"); it != changed.end()) c.reducedMotion = it->second != 0;
    parts_.comfort->Set(c);
}

std::string SyncService::ShowCode() {
    SyncState& st = state_->state;
    if (st.code.empty()) {
        auto code = TransferCode::Generate();
        // Without a code the device stays as it was, neither linked nor marked for writing.
        if (!code) return {};
        st.code = *code;
    }
    if (!st.linked) {
        st.linked = true;
        dueAt_ = Now(); // the record is made on the server at once
    }
    state_->dirty = true;
    return st.code;
}

// Needs parts_.http. It polls once before looking at the deadline, so an exchange that is already
// over gives its result even with a timeout of 0. Running means the time ran out.
SyncExchange::Result SyncService::Wait(SyncExchange& exchange, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    SyncExchange::Result r = exchange.Poll();
    while (r == SyncExchange::Result::Running && std::chrono::steady_clock::now() < deadline) {
        parts_.http->Settle(0.05);
        r = exchange.Poll();
    }
    return r;
}

std::string SyncService::SyncNow(double timeoutSeconds) {
    SyncState& st = state_->state;
    if (!st.linked || parts_.baseUrl.empty() || !parts_.http) return "refused";
    // An exchange already under way is waited for instead of starting a second one.
    if (!exchange_) Start();
    if (!exchange_) return "refused";
    const auto r = Wait(*exchange_, timeoutSeconds);
    // A timeout counts as offline: the exchange is dropped and the back-off applies. "ok" speaks
    // of the exchange alone; the merge may still wait for a calm moment.
    Finished(r == SyncExchange::Result::Running ? SyncExchange::Result::Offline : r);
    if (pending_ && (!parts_.calm || parts_.calm())) ApplyPending(false);
    if (st.last == SyncState::Last::Ok) return "ok";
    return st.last == SyncState::Last::Offline ? "offline" : "refused";
}

bool SyncService::HasOwnProgress() const {
    return parts_.save && SyncFold::HasProgress(engine_.Prefs(), parts_.save->save);
}

void SyncService::StartLink(const std::string& typed, Done done) {
    const auto code = TransferCode::Normalize(typed);
    if (!code) return done("bad");
    if (!parts_.http || parts_.baseUrl.empty() || !parts_.save) return done("offline");
    const SyncState& st = state_->state;
    // The device's own code needs no exchange, and its progress is not replaced.
    if (st.linked && *code == st.code) return done("linked");
    linkCode_ = *code;
    // The exchange gets an empty record, so nothing of this device's progress is mixed into the
    // other one's.
    linkDone_ = std::move(done);
    link_ = std::make_unique<SyncExchange>(*parts_.http, parts_.baseUrl, linkCode_, SyncRecord{},
                                           SyncExchange::Mode::Link);
}

void SyncService::PollLink() {
    if (!link_) return;
    const auto r = link_->Poll();
    if (r == SyncExchange::Result::Running) return;
    // Copied before the exchange that holds it is destroyed. link_ and linkDone_ are both emptied
    // before done runs, so the callback finds no link under way and may start another.
    const SyncRecord theirs = link_->Merged();
    link_.reset();
    Done done = std::move(linkDone_);
    const char* said = r == SyncExchange::Result::Ok        ? "linked"
                       : r == SyncExchange::Result::Unknown ? "unknown"
                       : r == SyncExchange::Result::Offline ? "offline"
                                                            : "bad";
    if (r == SyncExchange::Result::Ok) {
        // The copy has to be made before ApplyPending overwrites the files.
        if (HasOwnProgress()) KeepCopyBeforeLink();
        // The old code's exchange, if any, is dropped: its record is no longer this device's.
        exchange_.reset();
        SyncState& st = state_->state;
        st.code = linkCode_;
        st.linked = true;
        st.last = SyncState::Last::Ok;
        pending_ = theirs;
        // This does not wait for calm, unlike an ordinary merge. Any push planned for the old
        // record is then cancelled.
        ApplyPending(true);
        dueAt_ = -1;
    }
    if (done) done(said);
}

std::string SyncService::Link(const std::string& typed, double timeoutSeconds) {
    std::string result;
    StartLink(typed, [&result](const std::string& r) { result = r; });
    if (link_ && Wait(*link_, timeoutSeconds) == SyncExchange::Result::Running) {
        // The callback refers to the local result. With link_ gone PollLink returns early, so it
        // is not called after this function has returned.
        link_.reset();
        return "offline";
    }
    PollLink();
    return result;
}

void SyncService::KeepCopyBeforeLink() {
    if (!store_) return;
    // The store's files as they stand on disk now (a pending change joins them first).
    store_->Flush();
    const std::string folder = JoinPath(store_->Folder(), kBeforeLinkFolder);
    if (!EnsureDirectory(folder)) {
        engine_.GetLog().Write("sync: cannot keep a copy of the progress before linking");
        return;
    }
    for (const std::string& name :
         {std::string(DataFiles::kPrefs), std::string(DataFiles::kSave), std::string(Comfort::kFileName)}) {
        // A file that cannot be read is skipped, and a failed copy is only logged; neither stops
        // the link. The folder is the same each time, so a later link replaces these copies.
        if (auto text = ReadWholeFile(JoinPath(store_->Folder(), name)))
            if (!WriteFileAtomic(JoinPath(folder, name), *text))
                engine_.GetLog().Write("sync: cannot copy " + name + " before linking: " + LastWriteError());
    }
}

void SyncService::Unlink() {
    SyncState& st = state_->state;
    // The exchange and the waiting merge go first, so a late reply cannot bring the old record
    // back. The device id is kept.
    exchange_.reset();
    pending_.reset();
    dueAt_ = -1;
    st.linked = false;
    st.code.clear();
    st.last = SyncState::Last::Never;
    // A later code starts a record of its own from this device's progress, with nothing of the old one.
    st.replica = SyncRecord{};
    st.coins = SyncState::kStartCoins;
    st.bonusDay.clear();
    state_->dirty = true;
}

void SyncService::StartForget(Done done) {
    const SyncState& st = state_->state;
    if (!st.linked) return done("ok");
    if (!parts_.http || parts_.baseUrl.empty()) return done("offline");
    HttpCall call;
    call.method = "DELETE";
    call.url = parts_.baseUrl + "sync/record";
    call.headers = {{"X-Sync-Code", st.code}};
    call.limits = HttpLimits{1 << 16, SyncExchange::kTimeoutSeconds};
    forget_ = parts_.http->Send(call);
    forgetDone_ = std::move(done);
}

void SyncService::PollForget() {
    if (!forget_ || !forget_->IsDone()) return;
    const HttpRequestPtr req = std::move(forget_);
    Done done = std::move(forgetDone_);
    const long status = req->Status();
    std::string said = "ok";
    // A 503 or 429 may pass, so it reads as offline; a 403 is refused. Only "ok" unlinks, so after
    // the others the code is still there for another try.
    if (req->IsTransportError() || status >= 500 || status == 429)
        said = "offline";
    else if (status != 200 && status != 204 && status != 404) // 404: gone already
        said = "refused";
    if (said == "ok") Unlink();
    if (done) done(said);
}

json SyncService::Snapshot() const {
    const SyncState& st = state_->state;
    // Each inner pair starts with a string, so the list becomes a JSON object and not an array.
    return {{"code", st.code}, {"linked", st.linked}, {"last", SyncState::LastName(st.last)}};
}

} // namespace sw
