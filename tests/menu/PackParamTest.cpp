// Pack tiles: lock and progress display, opening a pack, the unlock dialog, names by language.
#include "menu/PackParam.h"
#include "menu/MainScript.h"
#include "state/LangSystem.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

namespace sw {
namespace {

// The texture is left null, which is enough here because the tests compare sprites only by name or
// by pointer.
SpriteRef MakeSprite(std::string name) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), nullptr});
}

// Gives eight entries, "field:0" to "field:7", so an expected string shows which table and which
// index it came from: "pack:1 2" is entry 1 of packNames followed by pack number 2.
std::vector<std::string> Texts(const std::string& field) {
    std::vector<std::string> v;
    for (int g = 0; g < 8; ++g)
        v.push_back(field + ":" + std::to_string(g));
    return v;
}

// Builds a small menu scene around MainScript. A test adds its tiles first, then calls Start and
// Step, writes the saved values, and calls UpdateAllPacks so the tiles read them again.
class PackTileTest : public test::EngineFixture {
  protected:
    void SetUp() override {
        // LangSystem::lng is static and outlives each test, so it is copied here and put back in
        // TearDown. Without that, the made-up names would leak into later tests in the same
        // process.
        savedLang = LangSystem::lng;
        LangSystem::lng.packNames = Texts("pack");
        LangSystem::lng.premiumPackNames = Texts("premium");

        controller = &Root().AddChild("controller");
        menu = &controller->AddComponent<MainScript>();

        grid = &Root().AddChild("content");
        grid->Stretch();
        grid->AddGrid().cellSize = {200, 262};
        menu->content = grid;

        // The unlock dialog as the scene builds it: body -> name (0), description (1), group (2) ->
        // lock (0), picture (1), count (2).
        unlock = &Root().AddChild("unlockMenu");
        // Starts hidden, so finding it active after a tap proves that the tap opened it.
        unlock->SetActive(false);
        Element& body = unlock->AddChild("body");
        body.AddChild("name").AddText();
        body.AddChild("description").AddText();
        Element& group = body.AddChild("group");
        group.AddChild("lock");
        group.AddChild("picture").AddImage();
        group.AddChild("count").AddText();
        menu->unlockMenu = unlock;
    }
    void TearDown() override { LangSystem::lng = savedLang; }

    // A tile as the scene builds it: picture, progress panel (bar, percentage), lock panel (icon,
    // count), name.
    PackParam& AddTile(int id, int levels, int minComplete = 0, bool premium = false) {
        // Tap returns the name of the element that took the tap, so this name tells a test which
        // tile was hit. It is not the name shown to the player, which comes from the language
        // table.
        Element& tile = grid->AddChild("pack:" + std::to_string(id));
        tile.AddImage();
        tile.AddButton();
        tile.AddChild("picture").AddImage().sprite = MakeSprite("picture" + std::to_string(id));
        Element& progress = tile.AddChild("progress");
        Element& fill = progress.AddChild("fill");
        fill.sizeDelta = {0, 12};
        progress.AddChild("percent").AddText();
        // The order of the children matters: Locked and the bar height check reach the progress
        // panel as child 1 and the lock panel as child 2.
        Element& lock = tile.AddChild("lock");
        lock.AddChild("icon");
        lock.AddChild("count").AddText();
        tile.AddChild("name").AddText();
        PackParam& p = tile.AddComponent<PackParam>();
        p.pack_id = id;
        p.isPremium = premium;
        p.minCompleteLevels = minComplete;
        // The number of images is the number of levels in the pack, the figure that solved levels
        // are divided by.
        for (int i = 0; i < levels; ++i)
            p.packImages.push_back(MakeSprite("level" + std::to_string(i)));
        p.packWords = "w0\nw1\n";
        // In the game the scene hands this to the level controller.
        p.onOpen = [this](const OpenedPack& pack) { opened.push_back(pack); };
        return p;
    }

    static Element& TileOf(PackParam& p) { return p.GetElement(); }
    static bool Tappable(PackParam& p) { return TileOf(p).Button()->interactable; }
    // Both conditions must hold: lock panel on and progress panel off. EXPECT_FALSE(Locked(p))
    // therefore passes as soon as either one has changed, which is why the tests also ask
    // IsUnlock.
    static bool Locked(PackParam& p) {
        return TileOf(p).Child(2).ActiveSelf() && !TileOf(p).Child(1).ActiveSelf();
    }

    lang savedLang;
    Element* controller = nullptr;
    MainScript* menu = nullptr;
    Element* grid = nullptr;
    Element* unlock = nullptr;
    std::vector<OpenedPack> opened; // what the tiles handed on, in order
    bool Opened() const { return !opened.empty(); }
};

TEST_F(PackTileTest, OrdinaryPackOpensOnceEnoughLevelsAreSolved) {
    PackParam& p = AddTile(2, 8, 5);
    Start();
    Step();
    // One short of the need of 5. Writing the value alone is not relied on to change the tile;
    // UpdateAllPacks follows each write.
    engine.Prefs().SetInt("complete", 4);
    menu->UpdateAllPacks();
    EXPECT_TRUE(Locked(p));
    EXPECT_FALSE(p.IsUnlock());
    EXPECT_EQ(p.LockText(), "4/5");

    // A tap on the locked tile opens the unlock dialog with its name, picture and need.
    p.ChangeLanguage(1);
    EXPECT_EQ(Tap(TileOf(p)), "pack:2");
    EXPECT_TRUE(unlock->ActiveSelf());
    Element& body = unlock->Child(0);
    EXPECT_EQ(body.Child(0).Text()->text, "pack:1 2");
    EXPECT_EQ(body.Child(2).Child(1).Image()->sprite->name, "picture2");
    EXPECT_EQ(body.Child(2).Child(2).Text()->text, "4/5");
    EXPECT_FALSE(Opened());

    engine.Prefs().SetInt("complete", 5);
    menu->UpdateAllPacks();
    EXPECT_FALSE(Locked(p));
    EXPECT_TRUE(p.IsUnlock());
    // Nothing was stored under "pack2", and a missing key counts as no solved levels.
    EXPECT_EQ(p.PercentText(), "0%");
    EXPECT_FLOAT_EQ(p.FillWidth(), 0);
}

TEST_F(PackTileTest, PackKeyOpensWhateverTheCountAndPremiumIsAlwaysOpen) {
    PackParam& withKey = AddTile(3, 8, 50);
    PackParam& premium = AddTile(101, 8, 50, true);
    PackParam& fresh = AddTile(1, 8, 0);
    Start();
    Step();
    // "complete" is not set in this test, so the need of 50 cannot be what opens packs 3 and 101.
    engine.Prefs().SetInt("pack3", 0); // present, even at 0
    menu->UpdateAllPacks();
    EXPECT_TRUE(withKey.IsUnlock());
    EXPECT_TRUE(premium.IsUnlock());
    EXPECT_TRUE(fresh.IsUnlock()); // a need of 0 is met on the first start
    EXPECT_EQ(fresh.PercentText(), "0%");
}

TEST_F(PackTileTest, ProgressRoundsHalvesToEvenAndSizesTheBar) {
    struct Case {
        int levels, solved;
        const char* percent;
        float width;
    };
    // Odd eighths land exactly on a half and go to the even neighbour: 1/8 is 12.5 and gives 12,
    // while 3/8 is 37.5 and gives 38. The bar is 166 wide when full and uses the unrounded share,
    // so 1/8 gives 166 / 8 = 20.75.
    const Case cases[] = {
        {8, 1, "12%", 20.75f},  {8, 3, "38%", 62.25f},    {8, 5, "62%", 103.75f},
        {8, 7, "88%", 145.25f}, {30, 10, "33%", 55.333f}, {8, 8, "100%", 166},
    };
    std::vector<PackParam*> tiles;
    // Case i belongs to pack i + 1, and the same offset is used for the key when the solved counts
    // are written.
    for (int i = 0; i < 6; ++i)
        tiles.push_back(&AddTile(i + 1, cases[i].levels));
    Start();
    Step();
    for (int i = 0; i < 6; ++i)
        engine.Prefs().SetInt("pack" + std::to_string(i + 1), cases[i].solved);
    menu->UpdateAllPacks();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->PercentText(), cases[i].percent);
        EXPECT_NEAR(tiles[i]->FillWidth(), cases[i].width, 1e-3);
        EXPECT_FLOAT_EQ(TileOf(*tiles[i]).Child(1).Child(0).Size().y, 12); // height kept
    }
}

TEST_F(PackTileTest, FinishedOrdinaryPackIsDisabledAndFinishedPremiumOnlyLogs) {
    PackParam& ordinary = AddTile(4, 8);
    PackParam& premium = AddTile(102, 8, 0, true);
    Start();
    Step();
    engine.Prefs().SetInt("pack4", 8);
    engine.Prefs().SetInt("pack102", 8);
    menu->UpdateAllPacks();
    EXPECT_FALSE(Tappable(ordinary));
    EXPECT_EQ(ordinary.PercentText(), "100%");
    // An empty name means that no element took the tap.
    EXPECT_EQ(Tap(TileOf(ordinary)), "");

    EXPECT_TRUE(Tappable(premium));
    EXPECT_EQ(premium.PercentText(), "100%");
    EXPECT_FLOAT_EQ(premium.FillWidth(), 166);
    // The premium button still takes the tap, but the finished pack is not handed on; the log line
    // is the only trace.
    EXPECT_EQ(Tap(TileOf(premium)), "pack:102");
    EXPECT_FALSE(Opened());
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "level is complete!");

    // The disabled button is never given back during the run.
    engine.Prefs().SetInt("pack4", 7);
    menu->UpdateAllPacks();
    EXPECT_FALSE(Tappable(ordinary));
}

TEST_F(PackTileTest, OpenPackHandsThePackOn) {
    PackParam& p = AddTile(5, 3);
    // Words are split at the newline only. The carriage return stays on "cat", and the final
    // newline yields an empty fourth word.
    p.packWords = "cat\r\ndog\nsun\n";
    Start();
    Step();
    engine.Prefs().SetInt("language", 1);
    menu->UpdateLanguage();
    // Two of three levels are solved, so the pack is unfinished and its button still works.
    engine.Prefs().SetInt("pack5", 2);
    menu->UpdateAllPacks();
    EXPECT_EQ(Tap(TileOf(p)), "pack:5");
    ASSERT_EQ(opened.size(), 1u);
    const OpenedPack& o = opened[0];
    EXPECT_EQ(o.pack, 5);
    EXPECT_EQ(o.words, (std::vector<std::string>{"cat\r", "dog", "sun", ""}));
    // Compares the sprite pointers, so the very same images must be handed on in the same order.
    EXPECT_EQ(o.images, p.packImages);
    EXPECT_EQ(o.name, "pack:1 5");
    ASSERT_NE(o.picture, nullptr);
    EXPECT_EQ(o.picture->name, "picture5");
}

TEST_F(PackTileTest, NamesFollowTheLanguageWithPremiumNumberedFromOne) {
    PackParam& ordinary = AddTile(7, 8);
    PackParam& premium = AddTile(103, 8, 0, true);
    Start();
    Step();
    ordinary.ChangeLanguage(1);
    premium.ChangeLanguage(1);
    EXPECT_EQ(ordinary.Name(), "pack:1 7");
    // Pack 103 is shown as 3, so premium numbers are the id less 100.
    EXPECT_EQ(premium.Name(), "premium:1 3");
    // A language index the table does not have falls back to English rather than reading past it.
    ordinary.ChangeLanguage(9);
    EXPECT_EQ(ordinary.Name(), "pack:1 7");
}

TEST_F(PackTileTest, DamagedPackKeysNeitherOverflowNorOpenALevelThatDoesNotExist) {
    PackParam& beyond = AddTile(8, 8);
    PackParam& negative = AddTile(9, 8);
    Start();
    Step();
    engine.Prefs().SetInt("pack8", 99);
    engine.Prefs().SetInt("pack9", -3);
    menu->UpdateAllPacks();
    EXPECT_EQ(beyond.PercentText(), "100%");
    EXPECT_FLOAT_EQ(beyond.FillWidth(), 166);
    EXPECT_EQ(negative.PercentText(), "0%");
    EXPECT_FLOAT_EQ(negative.FillWidth(), 0);
    // Called directly rather than through a tap. The display shows -3 as 0%, yet opening must
    // still refuse it, since no level has a negative index.
    negative.OpenPack();
    EXPECT_FALSE(Opened());
}

} // namespace
} // namespace sw
