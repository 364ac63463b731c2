// The name entry: the key grid, typing and its limits, the end key with blank and blocked names,
// the time-out, two players, the countdown, the shell bytes and the names handed over.
#include <random>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/platform/win32/temp_dir.h"
#include "ui/screens/ui_name_entry.h"
#include "ui/screens/ui_name_words.h"
#include "ui/ui_fixture.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"
#include "support/cabinet/steady_shell_link.h"

namespace {

using testsupport::FakeShell;
using testsupport::ShellPacket;

// Searches the grid for the key that NameKeyChar maps to this character, so the tests can name
// keys by character. A character without a key gives -1, which Press turns into x 52, left of the
// grid, so it would type nothing.
int32_t IndexOf(char c) {
    for (int32_t i = 0; i < kNameKeyCount; ++i) {
        if (ui::NameKeyChar(i) == c) return i;
    }
    return -1;
}

// Drives the name entry through the UI manager, with screen points standing in for the gun's aim.
// Opening takes 90 frames and input then lasts 60 frames per countdown second, so most frame
// counts in these tests hang on the countdown set in SetUp.
class NameEntryTest : public uitest::UiWithManagerTest {
protected:
    // The script manager has to be up before the global can be set. The time-out test's 1200 input
    // frames rest on this 20.
    void SetUp() override {
        UiWithManagerTest::SetUp();
        ASSERT_TRUE(ScriptMgr_Init());
        SetScriptGlobalNumber("NAME_ENTRY_COUNT_DOWN", 20);
    }
    // Unloading the settings keeps a language loaded by SetLanguage from reaching the next test.
    void TearDown() override {
        UiWithManagerTest::TearDown();
        ScriptMgr_Release();
        GameSetting_Unload();
    }
    // The entry belongs to the manager, so the pointer must not be used after
    // UIMgr_DestroyNameEntry.
    UINameEntry* Create(int32_t side) {
        UIMgr_CreateNameEntry(side);
        return m_Mgr->GetNameEntry();
    }
    // Created and run to the input state (frame 90).
    UINameEntry* Open(int32_t side) {
        UINameEntry* entry = Create(side);
        // EXPECT instead of ASSERT, since a fatal assertion only compiles in a function returning
        // void and this one returns the entry.
        EXPECT_EQ(FramesUntil([&] { return entry->GetState() == UINameEntry::kInput; }), 90);
        return entry;
    }
    // Presses the centre of a key. The grid starts at 140,110 with nine 176 x 120 cells to a row,
    // so key 10 is column 1, row 1 and gets pressed at 404,290.
    static void Press(UINameEntry* entry, int32_t player, int32_t key) {
        const float x = 140.0f + 176.0f * static_cast<float>(key % 9) + 88.0f;
        const float y = 110.0f + 120.0f * static_cast<float>(key / 9) + 60.0f;
        entry->HandleKey(player, x, y, true);
    }
    // A space goes straight to the space key instead of through the character lookup.
    static void Type(UINameEntry* entry, int32_t player, const std::string& text) {
        for (char c : text) Press(entry, player, c == ' ' ? kNameKeySpace : IndexOf(c));
    }
    // Writes a one-setting ini file into the test's temporary folder and loads it. Call it before
    // opening the entry whose blocked words it should affect.
    void SetLanguage(const char* language) {
        GameSetting_LoadFrom(
            m_Dir.Write("GameSettings.ini", std::string("[GameSettings]\nLANGUAGE=") + language + "\n")
                .c_str());
    }
    // Counts how often one cue was requested since the list was last cleared, so a test can tell a
    // single cue from a repeated one.
    int32_t CuesOf(int32_t cue) const {
        int32_t n = 0;
        for (const auto& c : m_Cues.cues) n += c.first == cue ? 1 : 0;
        return n;
    }

    testsupport::LedPatternRecorder m_Leds;
    testsupport::TempDir m_Dir;
};

TEST(NameEntryKeys, TheGridMapsScreenPointsToKeysAndItsEdgesToNothing) {
    struct Case {
        float x, y;
        int32_t key;
    };
    // A cell includes its left and top edge but not its right and bottom one. The point 316,230 is
    // one cell right and one down, so key 1 x 9 + 1 = 10. The grid ends at x 1724 (140 + 9 x 176)
    // and y 710 (110 + 5 x 120).
    const Case cases[] = {
        {140, 110, 0},
        {315.9f, 229.9f, 0},
        {316, 230, 10},
        {1723, 709, 44},
        {140, 709.9f, 36},
        {140, 710, -1},
        {1725, 300, -1},
        {139.9f, 300, -1},
        {500, 109, -1},
        {500, 710.5f, -1},
        // 1724 is the right edge of the ninth key: it must not wrap to the next row's first key.
        {1724, 110, -1},
        {1724, 350, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::NameKeyAt(c.x, c.y), c.key) << c.x << "," << c.y;
    struct Slot {
        int32_t key, slot;
    };
    // The slots do not follow the key order. Keys 0 to 7 start at slot 722, the gap at key 8 takes
    // no slot, so key 9 continues at 730, while keys 27 to 35 sit lower, at 713 to 721. Gaps and
    // keys outside the grid give -1.
    const Slot slots[] = {{0, 722},  {7, 729},  {8, -1},   {9, 730},  {26, 747}, {27, 713},
                          {35, 721}, {36, 712}, {37, 748}, {39, 750}, {40, 751}, {41, 752},
                          {42, 753}, {43, -1},  {44, -1},  {45, -1},  {-1, -1}};
    for (const Slot& s : slots) EXPECT_EQ(ui::NameKeySlot(s.key), s.slot) << s.key;
    struct Image {
        int32_t player, key;
        uint32_t image;
    };
    // Player 2's images are player 1's plus 39: key 0 is 1575830 for the first and 1575869 for the
    // second. The gap at key 8 and key 40 have no character image and give 0.
    const Image images[] = {{0, 0, 1575830},  {0, 9, 1575838},  {0, 26, 1575855}, {0, 27, 1575821},
                            {0, 35, 1575829}, {0, 36, 1575820}, {0, 39, 1575858}, {1, 0, 1575869},
                            {1, 26, 1575894}, {1, 27, 1575860}, {1, 36, 1575859}, {1, 37, 1575895},
                            {1, 39, 1575897}, {0, 8, 0},        {0, 40, 0}};
    for (const Image& i : images)
        EXPECT_EQ(ui::NameCharImage(i.player, i.key), i.image) << i.player << " " << i.key;
    // The gap at key 8 shifts the letters after H by one, so Q is key 17 and not 16. Starting from
    // a std::string makes + join characters; adding two chars would add their numbers.
    EXPECT_EQ(std::string(1, ui::NameKeyChar(17)) + ui::NameKeyChar(15) + ui::NameKeyChar(18), "QOR");
}

// A listed word with a character missing from the grid could never be typed, so its entry would be
// dead. The length check is fatal because the loop after it reads three characters.
TEST(NameEntryWords, EveryBlockedWordIsThreeTypeableCharactersAndRefusedOnlyInItsLanguage) {
    for (const char* word : ui::kBlockedGeneralWords) {
        ASSERT_EQ(std::string(word).size(), 3u) << word;
        for (int32_t i = 0; i < 3; ++i) EXPECT_GE(IndexOf(word[i]), 0) << word;
        // General words are refused in all the language numbers tried, 0 to 6.
        for (int32_t language = 0; language <= 6; ++language)
            EXPECT_TRUE(ui::IsBlockedName(word, language)) << word;
    }
    for (int32_t list = 0; list < 2; ++list) {
        for (const char* word : ui::kBlockedLanguageWords[list]) {
            for (int32_t language = 0; language <= 6; ++language) {
                // List 0 belongs to language 2 and list 1 to language 3. Asking for false
                // everywhere else also catches a word that is already in the general list.
                EXPECT_EQ(ui::IsBlockedName(word, language), language == list + 2) << word << " " << language;
            }
        }
    }
    // These are the default names of players 1 and 2, which replace a blank or blocked name, so
    // they must not be blocked themselves.
    EXPECT_FALSE(ui::IsBlockedName("QOR", 2));
    EXPECT_FALSE(ui::IsBlockedName("ROV", 3));
}

TEST_F(NameEntryTest, TheOpeningShowsKeysCountdownAndFieldsThenEnablesInputAtFrame90) {
    // The reticle is switched on first, so that finding it off after creation shows the entry did
    // it.
    UIMgr_EnableDisp(0);
    UINameEntry* entry = Create(0);
    EXPECT_EQ(m_Leds.Patterns(), (std::vector<int32_t>{33}));
    EXPECT_EQ(m_Cues.cues.front().first, 0xA0069);
    EXPECT_EQ(UIMgr_IsDispEnabled(0), 0);
    EXPECT_TRUE(m_Slots.Slot(700).used);
    EXPECT_TRUE(m_Slots.Slot(701).used);
    EXPECT_EQ(entry->GetState(), UINameEntry::kWaiting);
    // The frame steps in this test add up to the opening's length: 31 + 28 + 11 + 19 + 1 = 90.
    Frames(31);
    EXPECT_EQ(entry->GetState(), UINameEntry::kOpening);
    // Every key appears within 30 frames, playing its entry frames.
    for (int32_t slot = 712; slot <= 753; ++slot) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    EXPECT_EQ(m_Slots.Slot(712).start, 60.0f);
    EXPECT_FALSE(m_Slots.Slot(703).used);
    Frames(28);  // elapsed 59
    EXPECT_TRUE(m_Slots.Slot(703).used);
    EXPECT_TRUE(m_Slots.Slot(702).used);
    EXPECT_FALSE(m_Slots.Slot(704).used);
    Frames(11);  // elapsed 70
    // Slots 704 to 707 are player 1's name field and 708 to 711 player 2's. Side 0 must leave the
    // second group empty.
    for (int32_t slot = 704; slot <= 707; ++slot) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    for (int32_t slot = 708; slot <= 711; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    // Elapsed 89, the last frame on which input and reticle must still be off.
    Frames(19);
    EXPECT_EQ(entry->GetState(), UINameEntry::kOpening);
    EXPECT_EQ(UIMgr_IsDispEnabled(0), 0);
    Frame();
    EXPECT_EQ(entry->GetState(), UINameEntry::kInput);
    EXPECT_NE(UIMgr_IsDispEnabled(0), 0);
    EXPECT_EQ(entry->IsActive(0), 1);
    // The countdown has started its loop and the first cursor blinks.
    EXPECT_EQ(m_Slots.Slot(703).start, 30.0f);
    EXPECT_EQ(m_Slots.Slot(705).start, 20.0f);
    EXPECT_EQ(m_Slots.Slot(705).speed, 0.5f);
}

// A pause holds back the drawing but not the clock, so the first update after it has to catch up
// on everything that fell due.
TEST_F(NameEntryTest, NothingRunsWhilePausedButTimeStillPasses) {
    UINameEntry* entry = Create(0);
    SetPauseLevel(3);
    entry->Start();
    // Update is called directly, so these 40 steps and the one after the pause give exactly the 41
    // checked below.
    for (int32_t i = 0; i < 40; ++i) entry->Update();
    EXPECT_EQ(entry->GetState(), UINameEntry::kOpening);
    EXPECT_FALSE(m_Slots.Slot(712).used);
    SetPauseLevel(0);
    entry->Update();
    EXPECT_EQ(entry->GetElapsed(), 41.0f);
    for (int32_t slot = 712; slot <= 753; ++slot) EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
    // At 41 the keys are due but the countdown is not; the opening test sees it by elapsed 59.
    EXPECT_FALSE(m_Slots.Slot(703).used);
}

TEST_F(NameEntryTest, TypingBackspaceAndSpaceKeepTheirLimits) {
    UINameEntry* entry = Open(0);
    Type(entry, 0, "AB7");
    EXPECT_EQ(entry->GetCount(0), 3);
    EXPECT_EQ(std::string(entry->GetName(0)), "AB7");
    // Sprite 788328 is the first name position and 788330 the third. They show player 1's A and 7.
    EXPECT_EQ(m_Slots.SpriteImage(788328), 1575830u);
    EXPECT_EQ(m_Slots.SpriteImage(788330), 1575827u);
    EXPECT_EQ(m_Slots.Slot(705).start, 40.0f);  // the typed position's cursor
    Type(entry, 0, "Z");                        // a fourth character does nothing
    EXPECT_EQ(std::string(entry->GetName(0)), "AB7");
    Press(entry, 0, kNameKeyBackspace);
    EXPECT_EQ(entry->GetCount(0), 2);
    EXPECT_EQ(entry->GetChar(0, 2), -1);
    // 1313556 is the image of an empty position, so the backspace must reset the picture as well
    // as the character.
    EXPECT_EQ(m_Slots.SpriteImage(788330), 1313556u);
    EXPECT_EQ(m_Slots.Slot(707).start, 20.0f);  // the new position blinks
    Press(entry, 0, kNameKeySpace);             // refused at count 2
    EXPECT_EQ(entry->GetCount(0), 2);
    Press(entry, 0, kNameKeyBackspace);
    Press(entry, 0, kNameKeyBackspace);
    Press(entry, 0, kNameKeyBackspace);  // nothing at count 0
    EXPECT_EQ(entry->GetCount(0), 0);
    // A space is accepted at count 0 and raises the count although the position still reads as
    // blank. With the Q the count is therefore 2 and the name is " Q ", since a name is padded to
    // three characters.
    Press(entry, 0, kNameKeySpace);
    Type(entry, 0, "Q");
    EXPECT_EQ(entry->GetCount(0), 2);
    EXPECT_EQ(std::string(entry->GetName(0)), " Q ");
    // Aiming without a press only hovers; a gap position and a point off the keyboard do nothing.
    entry->HandleKey(0, 140.0f + 176.0f * 8 + 10.0f, 120.0f, true);
    entry->HandleKey(0, 10.0f, 10.0f, true);
    entry->HandleKey(0, 140.0f + 176.0f * 8 + 10.0f, 350.0f, false);  // Z, never pressed
    EXPECT_EQ(entry->GetCount(0), 2);
    // Frames 120 to 149 are the hover animation. The Z refused earlier, when the name was full,
    // must not have left the key in its press frames.
    EXPECT_EQ(m_Slots.Slot(747).start, 120.0f);
    EXPECT_EQ(m_Slots.Slot(747).end, 149.0f);
    // A pressed key keeps its press frames while aimed at.
    entry->HandleKey(0, 150.0f, 120.0f, false);
    // Slot 722 is the A key, whose accepted press started frame 180. Hovering must not restart it
    // at 120.
    EXPECT_EQ(m_Slots.Slot(722).start, 180.0f);
}

TEST_F(NameEntryTest, EndWithABlankNameConfirmsTheDefaultAndHandsItOver) {
    UINameEntry* entry = Open(0);
    // Nothing has been typed, so the end key falls back to the default name instead of refusing.
    Press(entry, 0, kNameKeyEnd);
    EXPECT_EQ(entry->IsActive(0), 0);
    EXPECT_EQ(entry->GetState(), UINameEntry::kClosing);
    EXPECT_EQ(std::string(entry->GetName(0)), "QOR");
    EXPECT_EQ(entry->GetCount(0), 2);  // the default keeps the count 2
    EXPECT_EQ(CuesOf(0xA0066), 1);
    EXPECT_EQ(m_Leds.Patterns().back(), 34);
    EXPECT_EQ(UIMgr_IsDispEnabled(0), 0);
    // The default is whole and valid.
    EXPECT_EQ(entry->IsNameValid(0), 1);
    int32_t letters[6];
    UIMgr_GetNameEntryNames(letters);
    // The array holds three keys for each player, and a side that did not enter is filled with -1.
    // Q, O and R are keys 17, 15 and 18.
    EXPECT_EQ(std::vector<int32_t>(letters, letters + 6), (std::vector<int32_t>{17, 15, 18, -1, -1, -1}));
    EXPECT_EQ(std::vector<int32_t>(m_Players.entryName[0], m_Players.entryName[0] + 3),
              (std::vector<int32_t>{17, 15, 18}));
    int32_t records[2][3];
    EXPECT_EQ(UIMgr_GetNameEntryResult(records[0], records[1]), 1);
    EXPECT_EQ(records[0][2], 18);
    // Closing takes one frame, then the fields play out for 300 frames.
    Frame();
    EXPECT_EQ(entry->GetState(), UINameEntry::kClosed);
    for (int32_t slot = 712; slot <= 753; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    EXPECT_FALSE(m_Slots.Slot(703).used);
    // A single player's field closes from frame 120; with two players it closes from 60, as the
    // time-out test shows.
    EXPECT_EQ(m_Slots.Slot(704).start, 120.0f);
    EXPECT_EQ(FramesUntil([] { return UIMgr_IsNameEntryEnd() != 0; }), 300);
}

TEST_F(NameEntryTest, ABlockedWordIsRefusedAndThePlayerTypesAgain) {
    struct Case {
        const char* language;
        const char* word;
        bool refused;
    };
    // The same word from list 0 is refused in Italian and accepted in Spanish, which shows that
    // the loaded language picks the list and not just the presence of a word in either.
    const Case cases[] = {{"ENGLISH", ui::kBlockedGeneralWords[0], true},
                          {"ENGLISH", ui::kBlockedGeneralWords[90], true},
                          {"ITALIAN", ui::kBlockedLanguageWords[0][1], true},
                          {"SPANISH", ui::kBlockedLanguageWords[0][1], false},
                          {"SPANISH", ui::kBlockedLanguageWords[1][2], true}};
    for (const Case& c : cases) {
        SetLanguage(c.language);
        // Each case expects exactly one refusal cue, so cues from the case before have to go.
        m_Cues.cues.clear();
        UINameEntry* entry = Open(0);
        Type(entry, 0, c.word);
        Press(entry, 0, kNameKeyEnd);
        if (!c.refused) {
            EXPECT_EQ(entry->GetState(), UINameEntry::kClosing) << c.word;
            EXPECT_EQ(std::string(entry->GetName(0)), c.word);
            UIMgr_DestroyNameEntry();
            continue;
        }
        EXPECT_EQ(entry->GetState(), UINameEntry::kInput) << c.word;
        EXPECT_EQ(entry->IsActive(0), 1);
        // A refusal starts the name over: count, characters and sprites are all reset while the
        // player stays active.
        EXPECT_EQ(entry->GetCount(0), 0);
        EXPECT_EQ(std::string(entry->GetName(0)), "   ");
        EXPECT_EQ(CuesOf(0xA003D), 1);
        EXPECT_EQ(m_Slots.Slot(702).start, 30.0f);
        EXPECT_EQ(m_Slots.SpriteImage(788328), 1313556u);
        // Typing and confirming again proves that the refusal left the entry usable and the old
        // characters gone.
        Type(entry, 0, "AAA");
        Press(entry, 0, kNameKeyEnd);
        EXPECT_EQ(entry->GetState(), UINameEntry::kClosing);
        EXPECT_EQ(std::string(entry->GetName(0)), "AAA");
        UIMgr_DestroyNameEntry();
    }
}

TEST_F(NameEntryTest, TheTimeOutConfirmsEveryEnteringPlayerAndReplacesBlockedNames) {
    UINameEntry* entry = Open(2);
    // The word is left unconfirmed. With no time left to type again, the time-out swaps it for the
    // default instead of refusing it.
    Type(entry, 0, ui::kBlockedGeneralWords[5]);
    // Player 2 types nothing. Input lasts until elapsed 20 x 60 + 90.
    EXPECT_EQ(FramesUntil([&] { return entry->GetState() != UINameEntry::kInput; }, 2000), 1290 - 90);
    EXPECT_EQ(std::string(entry->GetName(0)), "QOR");
    EXPECT_EQ(std::string(entry->GetName(1)), "ROV");
    // Both players are confirmed on the same frame, yet the confirmation cue plays once.
    EXPECT_EQ(CuesOf(0xA0066), 1);
    Frame();
    EXPECT_EQ(m_Slots.Slot(704).start, 60.0f);  // both players' closing frames
    EXPECT_EQ(m_Slots.Slot(708).start, 60.0f);
    int32_t letters[6];
    UIMgr_GetNameEntryNames(letters);
    EXPECT_EQ(std::vector<int32_t>(letters, letters + 6), (std::vector<int32_t>{17, 15, 18, 18, 15, 22}));
}

TEST_F(NameEntryTest, TheCountdownShowsTheSecondsLeftFromTheRightFrame) {
    UINameEntry* entry = Open(0);
    // Reads the number back from the tens and ones sprites, whose digit images run upwards from
    // 1575955. Images 1575956 and 1575964 give 1 and 9, so 19.
    auto shown = [&] {
        return static_cast<int32_t>(m_Slots.SpriteImage(788436) - 1575955) * 10 +
               static_cast<int32_t>(m_Slots.SpriteImage(788437) - 1575955);
    };
    EXPECT_EQ(shown(), 20);
    // Seconds are rounded up. At elapsed 149 there are 1290 - 149 = 1141 frames left, a little
    // over 19 seconds, so 20 still shows; at 150 exactly 1140 are left and it turns to 19.
    Frames(59);  // elapsed 149
    EXPECT_EQ(shown(), 20);
    Frame();
    EXPECT_EQ(shown(), 19);
    Frames(600);
    EXPECT_EQ(shown(), 9);
    // GetCountdown keeps the full length and does not count down with the display.
    EXPECT_EQ(entry->GetCountdown(), 20);
}

// Auto play replaces the script's 20 by 3, giving 3 x 60 = 180 input frames. With -5 the end lies
// before frame 90, so input lasts one frame and shows 0. With 150 the display stops at 99 but the
// time-out still takes 150 x 60 = 9000 frames.
TEST_F(NameEntryTest, CountdownsFromTheScriptAndAutoPlay) {
    struct Case {
        double script;
        int32_t autoPlay, countdown, inputFrames;
        int32_t shown;
    };
    // A negative countdown times out at once; two digits show at most 99.
    for (const Case& c : {Case{20, 1, 3, 180, 3}, Case{-5, 0, -5, 1, 0}, Case{150, 0, 150, 9000, 99}}) {
        // Both sources are set before Open, because its opening already shows the countdown.
        SetScriptGlobalNumber("NAME_ENTRY_COUNT_DOWN", c.script);
        m_Game.autoPlay = c.autoPlay;
        UINameEntry* entry = Open(0);
        EXPECT_EQ(entry->GetCountdown(), c.countdown);
        EXPECT_EQ(static_cast<int32_t>(m_Slots.SpriteImage(788436) - 1575955) * 10 +
                      static_cast<int32_t>(m_Slots.SpriteImage(788437) - 1575955),
                  c.shown);
        EXPECT_EQ(FramesUntil([&] { return entry->GetState() != UINameEntry::kInput; }, 10000),
                  c.inputFrames);
        UIMgr_DestroyNameEntry();
    }
}

TEST_F(NameEntryTest, TwoPlayersCloseOnlyAfterTheSecondConfirmation) {
    UINameEntry* entry = Open(2);
    Type(entry, 0, "KV2");
    Press(entry, 0, kNameKeyEnd);
    EXPECT_EQ(entry->GetState(), UINameEntry::kInput);
    EXPECT_EQ(UIMgr_IsDispEnabled(0), 0);  // the first reticle goes at once
    EXPECT_NE(UIMgr_IsDispEnabled(1), 0);
    // The confirmation cue belongs to the closing, so it waits for the second player.
    EXPECT_EQ(CuesOf(0xA0066), 0);
    // A confirmed player's presses do nothing.
    Type(entry, 0, "A");
    Press(entry, 0, kNameKeyBackspace);
    EXPECT_EQ(std::string(entry->GetName(0)), "KV2");
    // Sprite 788331 is player 2's first position, untouched so far. It guards against the
    // confirmed player's presses spilling into the other field.
    EXPECT_EQ(m_Slots.SpriteImage(788331), 0u);
    Type(entry, 1, "Z");
    EXPECT_EQ(m_Slots.SpriteImage(788331), 1575894u);  // player 2's colours
    Press(entry, 1, kNameKeyEnd);
    EXPECT_EQ(entry->GetState(), UINameEntry::kClosing);
    // One typed character is enough to keep the name; the default only replaces a name that is
    // blank or blocked.
    EXPECT_EQ(std::string(entry->GetName(1)), "Z  ");
    EXPECT_EQ(CuesOf(0xA0066), 1);
    // The confirmed names stand still: characters at 59, blanks at 0.
    EXPECT_EQ(m_Slots.Slot(709).start, 59.0f);
    EXPECT_EQ(m_Slots.Slot(710).start, 0.0f);
}

TEST_F(NameEntryTest, EveryKeyPressSendsOneShellByte) {
    FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    // The link has to be connected before the first key, or there would be nobody to receive its
    // byte.
    ASSERT_TRUE(shell.Accept());
    UINameEntry* entry = Open(0);
    Type(entry, 0, "A");
    Press(entry, 0, kNameKeySpace);
    Press(entry, 0, kNameKeyBackspace);
    Press(entry, 0, kNameKeyBackspace);
    Press(entry, 0, kNameKeyBackspace);  // refused: no byte
    Type(entry, 0, "7");
    Press(entry, 0, kNameKeyEnd);
    std::vector<int32_t> bytes;
    ShellPacket packet;
    // Reads until no packet arrives within the wait of 100, skipping packets with other codes that
    // share the link.
    while (shell.Read(&packet, 100)) {
        if (packet.code != GAME_MSG_INITIAL_CONFIRMED) continue;
        ASSERT_EQ(packet.payload.size(), 1u);
        bytes.push_back(packet.payload[0]);
    }
    ShellMgr_Destroy();
    // A character key sends its character code, the space and end keys send 0 and an accepted
    // backspace sends 1. The third backspace meets an empty name and adds nothing.
    EXPECT_EQ(bytes, (std::vector<int32_t>{'A', 0, 1, 1, '7', 0}));
}

TEST_F(NameEntryTest, TheGunsAimInDisplayModePixelsDrivesTheKeys) {
    const char* const argv[] = {"game"};
    ParseDisplayModeOptions(1, argv);  // the default display mode
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    // The aim bytes below only land on the intended keys at this size, so another mode ends the
    // test here.
    ASSERT_EQ(width, 1920u);
    ASSERT_EQ(height, 1080u);
    GunMgr_Create(m_Root);
    // The second record is player 2's gun, matching the side passed to Open.
    GunRecord& gun = GunMgr_Get()->m_Records[0][1];
    UINameEntry* entry = Open(1);
    // At 1920 x 1080: byte 30 is x 225.9 and byte 40 is y 169.4, key A; 170 and 150 the end key.
    auto shoot = [&](uint8_t x, uint8_t y) {
        gun.ShotX = x;
        gun.ShotY = y;
        gun.ShotPress = 1;
        Frame();
        gun.ShotPress = 0;
        Frame();
    };
    shoot(30, 40);
    shoot(30, 40);
    EXPECT_EQ(std::string(entry->GetName(1)), "AA ");
    // 170 / 255 x 1920 = 1280 and 150 / 255 x 1080 = 635.3, which is column 6, row 4, so key 42.
    shoot(170, 150);
    EXPECT_EQ(entry->GetState(), UINameEntry::kClosed);  // confirmed, then closed the next frame
    EXPECT_EQ(std::string(entry->GetName(1)), "AA ");
    delete GunMgr_Get();
    App_ResetDisplayModeForTest();
}

// Checks rules that must hold after any input rather than a known outcome. The fixed seed keeps a
// failure repeatable, and the ranges reach 50 beyond a 1920 x 1080 screen so that aim off the grid
// is covered too.
TEST_F(NameEntryTest, RandomAimAndTriggerKeepTheNameWithinItsRules) {
    std::mt19937 random(1080);
    std::uniform_real_distribution<float> xOf(-50.0f, 1970.0f);
    std::uniform_real_distribution<float> yOf(-50.0f, 1130.0f);
    for (int32_t round = 0; round < 20; ++round) {
        UINameEntry* entry = Open(2);
        // A round ends early once both players have hit the end key and the entry leaves the input
        // state.
        for (int32_t i = 0; i < 200 && entry->GetState() == UINameEntry::kInput; ++i) {
            const int32_t player = static_cast<int32_t>(random() % 2);
            entry->HandleKey(player, xOf(random), yOf(random), random() % 3 != 0);
            // Both players are checked after each step, since one player's key must not disturb
            // the other's name.
            for (int32_t p = 0; p < 2; ++p) {
                ASSERT_GE(entry->GetCount(p), 0);
                ASSERT_LE(entry->GetCount(p), 3);
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t c = entry->GetChar(p, k);
                    ASSERT_TRUE(c == -1 || ui::NameKeyChar(c) != 0) << c;
                }
                ASSERT_EQ(std::string(entry->GetName(p)).size(), 3u);
                // An inactive player has confirmed. Blocked words are allowed while typing but not
                // in a confirmed name.
                if (entry->IsActive(p) == 0) {
                    ASSERT_FALSE(ui::IsBlockedName(entry->GetName(p), 0)) << entry->GetName(p);
                }
            }
        }
        UIMgr_DestroyNameEntry();
    }
}

}  // namespace
