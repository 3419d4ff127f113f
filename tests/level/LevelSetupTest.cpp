// Preparing a level: word choice, pool, sizes, layout, alphabet, and refusing bad content.

#include "level/LevelScene.h"
#include "level/Utf16.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

namespace sw {
namespace {

using test::LevelScene;

// Opens levels through the shared scene and checks the state they are prepared in: word and
// alphabet for the stored language, the dealt letter pool, computed sizes, cleared leftovers and
// texts. Tests call Build first, then change the alphabet, pictures or stored values, and only
// then Open, which works from them. A table-driven fixture at the end feeds Open unusable content
// and expects one log line and a screen that ignores taps.
class LevelSetupTest : public LevelScene {};

// SplitLetters returns an empty result for malformed UTF-8, which must not be dereferenced, so
// pass only well-formed words.
std::vector<std::string> Letters(const std::string& s) {
    return *Utf16::SplitLetters(s);
}

TEST_F(LevelSetupTest, PoolHoldsEveryLetterOfTheWordAndAlphabetLettersForTheRest) {
    struct Case {
        std::string word;
        int pool;
    };
    // A pool is twice the letter count held between 10 and 16: 3 letters give 10, 6 give 12, 8
    // give 16, and 16 letters leave no room for extras.
    const Case cases[] = {{"ABC", 10},      {"ABCDE", 10}, {"ABCDEF", 12},          {"ABCDEFG", 14},
                          {"ABCDEFGH", 16}, {"ABBA", 10},  {"ABCDEFGHIJKLMNOP", 16}};
    Build();
    for (const Case& c : cases) {
        ASSERT_TRUE(Open({c.word})) << c.word;
        const int n = static_cast<int>(c.word.size());
        EXPECT_EQ(level->AllLetters(), n) << c.word;
        EXPECT_EQ(level->PoolSize(), c.pool) << c.word;
        // The word's letters each once over, the rest from the alphabet "X Y Z".
        std::map<std::string, int> labels;
        for (const auto& l : level->LettersChar())
            ++labels[l];
        // No case word contains X, Y or Z, so these labels can only come from the alphabet;
        // operator[] adds a zero for one that was not dealt.
        int extra = labels["X"] + labels["Y"] + labels["Z"];
        EXPECT_EQ(extra, c.pool - n) << c.word;
        // Taking the word's letters away must leave zero for each: ABBA needs two A and two B, a
        // missing tile would leave -1 and a surplus one 1.
        for (const auto& l : Letters(c.word))
            --labels[l];
        for (const auto& [label, count] : labels) {
            if (label != "X" && label != "Y" && label != "Z") {
                EXPECT_EQ(count, 0) << c.word << " " << label;
            }
        }
        // Tiles of the pool are shown, tappable and labelled; the rest are hidden.
        for (int i = 0; i < 16; ++i) {
            Element& tile = letterPanel->Child(i);
            EXPECT_EQ(tile.ActiveSelf(), i < c.pool) << c.word << " tile " << i;
            // LettersChar holds one label per pool tile, so a hidden tile has no entry to compare
            // with.
            if (i >= c.pool) continue;
            EXPECT_TRUE(tile.Button()->interactable);
            EXPECT_EQ(level->ActiveLetters()[static_cast<size_t>(i)], 1);
            EXPECT_EQ(tile.Child(0).Text()->text, level->LettersChar()[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(level->AnswerIDs(), std::vector<int>(static_cast<size_t>(n), -1));
    }
}

TEST_F(LevelSetupTest, CyrillicWordIsOneTilePerLetter) {
    Build();
    level->alphabetFile = "А Б В\nA B C";
    // Each of these letters takes two bytes in UTF-8, so counting bytes would give 8 slots instead
    // of 4.
    ASSERT_TRUE(Open({"ЁЖИК/HEDGEHOG"}));
    EXPECT_EQ(level->Word(), "ЁЖИК");
    EXPECT_EQ(level->AllLetters(), 4);
    EXPECT_EQ(level->Letters(), (std::vector<std::string>{"Ё", "Ж", "И", "К"}));
    EXPECT_TRUE(Slot(3).ActiveSelf());
    EXPECT_FALSE(Slot(4).ActiveSelf());
    EXPECT_EQ(level->PoolSize(), 10);
}

TEST_F(LevelSetupTest, WordAndAlphabetFollowTheLanguage) {
    Build();
    engine.Prefs().SetInt("language", 1);
    // Language 1 selects the second line here and the second part of the word line; what follows
    // the slash in the alphabet line is not used.
    level->alphabetFile = "А Б В\nq r s/t u\nx";
    ASSERT_TRUE(Open({"КОТ/CAT/GATO"}));
    EXPECT_EQ(level->Word(), "CAT");
    EXPECT_EQ(level->Alphabet(), (std::vector<std::string>{"q", "r", "s"}));
}

TEST_F(LevelSetupTest, AlphabetKeepsEmptyEntriesAndTheyCanLabelTiles) {
    Build();
    // Each single space separates, so the two spaces enclose an empty entry.
    level->alphabetFile = "a  b";
    level->LoadAlphabet();
    EXPECT_EQ(level->Alphabet(), (std::vector<std::string>{"a", "", "b"}));

    level->alphabetFile = " ";
    ASSERT_TRUE(Open({"ABC"}));
    EXPECT_EQ(level->Alphabet(), (std::vector<std::string>{"", ""}));
    // Three letters make a pool of 10, and the 7 extra tiles can only be drawn from the empty
    // entries.
    EXPECT_EQ(std::count(level->LettersChar().begin(), level->LettersChar().end(), ""), 7);
}

TEST_F(LevelSetupTest, ALevelIsDealtTheSameEachTimeItOpens) {
    Build();
    const std::vector<std::string> lines = {"CAT/cat", "CAT/cat"};
    ASSERT_TRUE(Open(lines, 0));
    const std::vector<std::string> first = level->LettersChar();
    // Whatever the game's random source has drawn since, the same level deals the same pool.
    for (int k = 0; k < 5; ++k)
        engine.GetRandom().Range(0, 1000);
    ASSERT_TRUE(Open(lines, 0));
    EXPECT_EQ(level->LettersChar(), first);
    // Another level of the same word, another pack, another language: each has its own deal.
    ASSERT_TRUE(Open(lines, 1));
    EXPECT_NE(level->LettersChar(), first);
    level->curPack = 2;
    // Back to level 0, so that the pack is what differs from the first deal.
    level->SetLevel(0);
    ASSERT_TRUE(level->NextLevel());
    EXPECT_NE(level->LettersChar(), first);
    engine.Prefs().SetInt("language", 1);
    ASSERT_TRUE(Open(lines, 0));
    EXPECT_EQ(level->Word(), "cat");
    // Its letters (and its alphabet, "x y z") are the lower-case forms: compared as capitals, the
    // deal still differs.
    std::vector<std::string> upper;
    // Taken by copy so that upper-casing leaves the level's own labels alone; toupper needs the
    // unsigned char cast because a negative char is outside its domain.
    for (std::string l : level->LettersChar()) {
        for (char& c : l)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper.push_back(l);
    }
    EXPECT_NE(upper, first);
}

TEST_F(LevelSetupTest, CellSizeClampsToSeventyAndToZero) {
    EXPECT_FLOAT_EQ(LevelView::CellSize(720, 3), 70); // (720 - 30) / 4 = 172.5
    EXPECT_FLOAT_EQ(LevelView::CellSize(25, 3), 0);   // narrower than 10 x n
    // Between the limits the size is (width - 10 x n) / (n + 1), here about 57.8.
    EXPECT_FLOAT_EQ(LevelView::CellSize(600, 8), 520.0f / 9);
    EXPECT_FLOAT_EQ(LevelView::CellSize(0, 5), 0);
}

TEST_F(LevelSetupTest, SlotsTilesAndHintColumnTakeTheComputedSizes) {
    Build();
    const float hintColumnBottom = helperPanel->OffsetMin().y;
    ASSERT_TRUE(Open({"ABCDEFGH"}));
    const float size = 600.0f / 9; // (680 - 80) / 9 for 8 slots, and for 16 tiles in two rows of 8
    EXPECT_FLOAT_EQ(view->AnswerSize(), size);
    EXPECT_FLOAT_EQ(view->LetterSize(), size);
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(Slot(i).Size(), (Vec2{size, size})) << i;
    EXPECT_EQ(letterPanel->Grid()->cellSize, (Vec2{size, size}));
    EXPECT_EQ(letterPanel->Grid()->padding.right, 77); // nearest(66.67 + 10)
    // The hint column starts at the right edge of the tiles, which are centred left of the inset.
    const float x = size * 16 * 0.25f + (16 * 0.5f - 1) * 5 - 77 * 0.5f;
    // x is about 263.2: 266.67 for four tiles, 35 for half of the seven 10-unit gaps, less 38.5
    // for half the padding.
    EXPECT_FLOAT_EQ(helperPanel->OffsetMin().x, x);
    EXPECT_FLOAT_EQ(helperPanel->OffsetMin().y, hintColumnBottom); // y kept
    EXPECT_EQ(helperPanel->Child(0).Size(), (Vec2{size, size}));
    EXPECT_EQ(helperPanel->Child(1).Size(), (Vec2{size, size}));
    // So the hint buttons, 45 units right of that edge by their centres, stand right of the last tile.
    LayoutTree();
    const float scale = engine.CanvasScaleFactor();
    // Tile 7 ends the first row of 8. Screen rectangles are scaled, so the canvas distance 45 -
    // 33.33 = 11.67 has to be multiplied by the scale factor below.
    const Rect lastTile = engine.ScreenRect(*view->Tile(7));
    const Rect hint = engine.ScreenRect(helperPanel->Child(0));
    EXPECT_NEAR(hint.x, lastTile.XMax() + (45 - size / 2) * scale, 0.01f);
}

TEST_F(LevelSetupTest, ClearControlIsShownAndSizedWhateverTheWordLength) {
    Build();
    for (const std::string word : {"ABC", "ABCDEFGHIJKLMNOP"}) {
        ASSERT_TRUE(Open({word}));
        const int n = static_cast<int>(word.size());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Slot(i).ActiveSelf(), i < n) << word << " slot " << i;
        // Slot 16 lies beyond the longest word, so hiding unused letter slots must stop short of
        // it.
        EXPECT_TRUE(Slot(16).ActiveSelf()) << word;
        EXPECT_EQ(Slot(16).Size(), (Vec2{view->AnswerSize(), view->AnswerSize()})) << word;
    }
}

TEST_F(LevelSetupTest, NewLevelResetsSlotsPanelsAndTexts) {
    Build();
    engine.Prefs().SetInt("coins", 45);
    ASSERT_TRUE(Open({"ABC"}));
    // What the previous level may have left: a green hinted letter, a marker, a full face, panels.
    Face(0).Text()->color = {0, 1, 0, 1};
    Face(1).localScale = {1, 1, 1};
    Slot(2).Child(0).SetActive(true);
    helperPanel->Child(1).Button()->interactable = false;
    nextPanel->SetActive(true);
    networkPanel->SetActive(true);
    answerGlow->SetActive(true);
    menuButton->SetActive(false);
    level->SetNetworkFigures(40, 7);

    // The same word again, now with 20 levels: index 0 is shown counting from 1, so the text below
    // must read 1/20.
    std::vector<std::string> words(20, "ABC");
    ASSERT_TRUE(Open(words));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Face(i).Text()->color, kWhite) << i;
        EXPECT_EQ(Face(i).localScale, (Vec3{0, 0, 0})) << i;
        EXPECT_FALSE(Marked(i)) << i;
    }
    EXPECT_TRUE(helperPanel->Child(1).Button()->interactable);
    EXPECT_FALSE(nextPanel->ActiveSelf());
    EXPECT_FALSE(networkPanel->ActiveSelf());
    EXPECT_FALSE(answerGlow->ActiveSelf());
    EXPECT_TRUE(menuButton->ActiveSelf());
    EXPECT_TRUE(letterPanel->ActiveSelf());
    EXPECT_TRUE(helperPanel->ActiveSelf());
    EXPECT_EQ(level->NetworkPercent(), 0);
    EXPECT_EQ(level->NetworkPeople(), 0);
    EXPECT_EQ(levelText->Text()->text, "1/20");
    EXPECT_EQ(moneyText->Text()->text, "45");
    EXPECT_TRUE(level->CanPress());
    EXPECT_EQ(level->HintLetters(), 0);
}

TEST_F(LevelSetupTest, PictureOfTheLevelIsShown) {
    Build();
    auto a = std::make_shared<Sprite>(Sprite{"a", nullptr});
    auto b = std::make_shared<Sprite>(Sprite{"b", nullptr});
    // Pictures go by level index, so level 1 shows b while the text counts from 1 and reads 2/2.
    level->images = {a, b};
    ASSERT_TRUE(Open({"ABC", "DEF"}, 1));
    EXPECT_EQ(picture->Image()->sprite, b);
    EXPECT_EQ(levelText->Text()->text, "2/2");
}

TEST_F(LevelSetupTest, FirstStartGivesThirtyCoinsAndKeepsAStoredCount) {
    Build();
    Start();
    EXPECT_EQ(engine.Prefs().GetInt("coins"), 30);
    EXPECT_EQ(moneyText->Text()->text, "30");
}

TEST_F(LevelSetupTest, StoredCoinsAreNotReplaced) {
    Build();
    // Zero is a stored value too: a player who has spent everything must not be given the starting
    // coins again.
    engine.Prefs().SetInt("coins", 0);
    Start();
    EXPECT_EQ(engine.Prefs().GetInt("coins"), 0);
}

struct BadContent {
    const char* what;
    std::vector<std::string> lines;
    int level;
    int maxLevels;
    int language;
    int slots;
    const char* logPart;
};

class BadContentTest : public LevelScene, public ::testing::WithParamInterface<BadContent> {};

TEST_P(BadContentTest, IsRefusedWithOneLogLineAndAnIdleScreen) {
    const BadContent& c = GetParam();
    Build(c.slots);
    ASSERT_TRUE(Open({"ABC"})); // a level was being played before
    // Set only after the good level is open: ABC has no part for language 2 and would itself be
    // refused.
    engine.Prefs().SetInt("language", c.language);
    const size_t before = LogLines().size();
    EXPECT_FALSE(Open(c.lines, c.level, c.maxLevels));
    ASSERT_EQ(LogLines().size(), before + 1);
    EXPECT_NE(LogLines().back().find("refused"), std::string::npos) << LogLines().back();
    EXPECT_NE(LogLines().back().find(c.logPart), std::string::npos) << LogLines().back();
    EXPECT_FALSE(level->CanPress());
    EXPECT_FALSE(letterPanel->ActiveSelf());
    EXPECT_FALSE(helperPanel->ActiveSelf());
    EXPECT_TRUE(menuButton->ActiveSelf());
    for (int i = 0; i < answerPanel->ChildCount(); ++i)
        EXPECT_FALSE(Slot(i).ActiveSelf()) << i;
    // Taps are ignored without a sound; nothing reads the emptied lists.
    const size_t sounds = Played().size();
    level->AddLetter(0);
    level->RemoveLetter(0);
    level->RemoveAllLetters();
    // A word check makes its last change within 11 frames, so 20 would bring out any sound from
    // one started by the taps.
    Step(20, kDt);
    EXPECT_EQ(Played().size(), sounds);
}

// Rows are built so that the intended rule is the one hit: 17 letters get 17 slots, leaving the
// limit of 16 to refuse them, while 9 letters get 8 slots and stay under 16. Level 2 of 3 is
// within the claimed count but has only two lines. The emoji is well-formed UTF-8, yet it needs
// two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadContentTest,
    ::testing::Values(
        BadContent{"17 letters", {"ABCDEFGHIJKLMNOPQ"}, 0, 1, 0, 17, "more than 16"},
        BadContent{"more letters than slots", {"ABCDEFGHI"}, 0, 1, 0, 8, "more than the 8 slots"},
        BadContent{"no part for the language", {"KOT/CAT"}, 0, 1, 2, 16, "no word for language 2"},
        BadContent{"fewer lines than levels", {"ABC", "DEF"}, 2, 3, 0, 16, "2 lines"},
        BadContent{"level beyond the pack", {"ABC"}, 1, 1, 0, 16, "1 levels"},
        BadContent{"broken UTF-8", {"AB\xC3"}, 0, 1, 0, 16, "not UTF-8"},
        BadContent{"beyond the BMP", {"A\xF0\x9F\x98\x80"}, 0, 1, 0, 16, "Basic Multilingual Plane"},
        BadContent{"empty word", {"/CAT"}, 0, 1, 0, 16, "empty"},
        BadContent{"carriage return", {"CAT\r"}, 0, 1, 0, 16, "control character"}),
    [](const ::testing::TestParamInfo<BadContent>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must stay unique
        // after the replacement: "broken UTF-8" becomes broken_UTF_8.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

} // namespace
} // namespace sw
