// The crossings between the stored progress and the replica, on two devices' preferences and save
// records, merged by hand as the server's copy would carry them.
#include "sync/SyncFold.h"
#include "state/PrefKeys.h"

#include <gtest/gtest.h>

namespace sw {
namespace {

// Progress lives in the preferences and the save record, while the state holds the replica that
// gets merged. Fold carries local changes into the replica and Apply writes the replica back out.
// Both devices start with the same 30 coins and bonus day.
struct Device {
    Preferences prefs;
    saveFile save = saveFile::Fresh();
    SyncState state;
    explicit Device(const char* id) {
        state.device = id;
        prefs.SetInt(PrefKeys::kCoins, 30);
        prefs.SetString(PrefKeys::kDailyCoins, "2026-12-20 00:00:00");
        prefs.SetInt(PrefKeys::kLanguage, 1);
    }
    void Fold() { SyncFold::Fold(prefs, save, {{"language", prefs.GetInt(PrefKeys::kLanguage)}}, state); }
    SyncApplied Apply(bool replace = false) {
        return SyncFold::Apply(state, prefs, save, {{"language", prefs.GetInt(PrefKeys::kLanguage)}},
                               replace);
    }
    // One exchange through a server copy: fold, merge both ways, apply.
    void SyncWith(SyncRecord& server) {
        // Folding comes first, so that changes made since the last sync are in the replica before
        // Apply writes over the preferences and the save. After the two merges the server and the
        // replica hold the same progress.
        Fold();
        server.Merge(state.replica);
        state.replica.Merge(server);
        Apply();
    }
    int Coins() const { return prefs.GetInt(PrefKeys::kCoins); }
};

TEST(SyncFold, GainsOfTwoDevicesAddUpAndADaysBonusCountsOnce) {
    SyncRecord server;
    Device a("a"), b("b");
    // These first syncs change no balance: the 30 coins each device starts with are not a gain, or
    // the second device would end up with more than 30.
    a.SyncWith(server);
    b.SyncWith(server);
    EXPECT_EQ(a.Coins(), 30);
    EXPECT_EQ(b.Coins(), 30);

    // A solves two levels (+12), B buys a hint (-10); both claim the bonus of the same day.
    a.prefs.SetInt(PrefKeys::Pack(1), 2);
    // The stored totals are 72 for A and 50 for B, each with the bonus of 30 already inside.
    a.prefs.SetInt(PrefKeys::kCoins, 42 + 30);
    b.prefs.SetInt(PrefKeys::kCoins, 20 + 30);
    for (Device* d : {&a, &b})
        d->prefs.SetString(PrefKeys::kDailyCoins, "2026-12-21 00:00:00");
    // Two rounds are needed: A syncs before B has pushed, so A learns of B's hint only on its
    // second turn.
    for (Device* d : {&a, &b, &a, &b})
        d->SyncWith(server);
    for (Device* d : {&a, &b}) {
        // This makes 62. Counting the bonus once per device would give 92.
        EXPECT_EQ(d->Coins(), 30 + 12 - 10 + 30);
        EXPECT_EQ(d->prefs.GetInt(PrefKeys::Pack(1)), 2);
        // The test never sets this key on either device; applying the merged record fills it in,
        // here with the two levels of pack 1.
        EXPECT_EQ(d->prefs.GetInt(PrefKeys::kComplete), 2);
    }
    // Synced again with nothing new, nothing moves: no coin is made twice.
    const SyncRecord settled = server;
    for (Device* d : {&a, &b, &a})
        d->SyncWith(server);
    EXPECT_EQ(server, settled);
    EXPECT_EQ(a.Coins(), 62);
}

TEST(SyncFold, TheLevelInProgressTravelsAndApplyingItFoldsBackToNothing) {
    SyncRecord server;
    Device a("a"), b("b");
    sheetsSave& sheet = *a.save.SheetFor(3);
    sheet.bytes.assign(40, 7); // a cover
    sheet.hint1Count = 2;
    a.prefs.SetFloat(PrefKeys::Ink(3), 0.25f);
    a.SyncWith(server);
    // The steps of SyncWith written out, because the test needs what Apply returns.
    const SyncApplied applied = [&] {
        b.Fold();
        server.Merge(b.state.replica);
        b.state.replica.Merge(server);
        return b.Apply();
    }();
    // Only the pack that changed is reported, not each pack in the save.
    EXPECT_EQ(applied.packs, std::vector<int>{3});
    EXPECT_EQ(*b.save.SheetFor(3), sheet);
    EXPECT_EQ(b.prefs.GetFloat(PrefKeys::Ink(3)), 0.25f);
    const SyncRecord before = b.state.replica;
    b.Fold();
    // If folding saw its own applied values as new edits, each sync would make fresh changes for
    // the other device to take over.
    EXPECT_EQ(b.state.replica, before) << "what Apply wrote is what the replica holds";

    // Solving the level moves the pack past it: the old level in progress is dropped everywhere.
    b.prefs.SetInt(PrefKeys::Pack(3), 1);
    b.save.SheetFor(3)->ResetForNextLevel();
    b.prefs.DeleteKey(PrefKeys::Ink(3));
    // B goes first so that the server already knows of the solved level when A syncs.
    b.SyncWith(server);
    a.SyncWith(server);
    EXPECT_FALSE(a.save.SheetFor(3)->HasSavedCover());
    EXPECT_EQ(a.save.SheetFor(3)->hint1Count, 0);
    EXPECT_FALSE(a.prefs.HasKey(PrefKeys::Ink(3)));
    EXPECT_EQ(a.prefs.GetInt(PrefKeys::Pack(3)), 1);
}

TEST(SyncFold, ALinkReplacesTheLocalProgressAndASettingFollowsTheLaterWriter) {
    SyncRecord server;
    Device a("a"), b("b");
    a.prefs.SetInt(PrefKeys::kLanguage, 0);
    a.SyncWith(server);
    b.prefs.SetInt(PrefKeys::Pack(2), 5);
    b.prefs.SetInt(PrefKeys::kCoins, 90);
    // Solved levels or a changed balance count as progress here, while A's different language
    // alone does not.
    EXPECT_TRUE(SyncFold::HasProgress(b.prefs, b.save));
    EXPECT_FALSE(SyncFold::HasProgress(a.prefs, a.save));
    // The replica is overwritten without a Fold, so B's five levels and 90 coins never enter the
    // record and cannot come back in a later merge.
    b.state.replica = server;
    // With replace set, local values above the record's are lowered to it: pack 2 goes from 5 to 0
    // and the coins from 90 to 30.
    const SyncApplied applied = b.Apply(true);
    EXPECT_TRUE(applied.progress);
    EXPECT_EQ(b.prefs.GetInt(PrefKeys::Pack(2)), 0);
    EXPECT_EQ(b.Coins(), 30);
    // B still has language 1 and the record says 0, so the setting is handed back to the caller in
    // the result.
    ASSERT_EQ(applied.settings.count("language"), 1u);
    EXPECT_EQ(applied.settings.at("language"), 0);
}

TEST(SyncState, ItsTextReadsBackAndADamagedOneReadsAsNone) {
    SyncState s = *SyncState::Fresh();
    EXPECT_EQ(s.device.size(), 24u);
    // A second call gives another id, which keeps the coins of two devices apart in a merged
    // record.
    EXPECT_NE(SyncState::Fresh()->device, s.device);
    s.code = "K7QM3XPA9DVTEH2C";
    s.linked = true;
    s.last = SyncState::Last::Offline;
    s.coins = 77;
    s.bonusDay = "2026-12-21 00:00:00";
    s.replica.Earn(s.device, 47);
    s.replica.ClaimBonus("2026-12-21");
    auto back = SyncState::FromText(s.ToText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToText(), s.ToText());
    EXPECT_EQ(back->replica, s.replica);
    const std::string good = s.ToText();
    // Besides text that is cut or is not an object, the list has objects with missing fields, an
    // empty device, a link without a code, and a "last" word outside the known ones.
    for (const std::string& bad : {std::string(), std::string("{"), good.substr(0, good.size() / 2),
                                   std::string("[]"), std::string(R"({"device":"x"})"),
                                   std::string(R"({"device":"","code":"","linked":false,"last":"never",)"
                                               R"("coins":30,"bonusDay":"","record":{}})"),
                                   std::string(R"({"device":"d","code":"","linked":true,"last":"never",)"
                                               R"("coins":30,"bonusDay":"","record":{}})"),
                                   std::string(R"({"device":"d","code":"","linked":false,"last":"maybe",)"
                                               R"("coins":30,"bonusDay":"","record":{}})")})
        EXPECT_FALSE(SyncState::FromText(bad)) << bad;
}

} // namespace
} // namespace sw
