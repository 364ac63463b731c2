#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mouse_input.h"
#include "cabinet/credit/credit_digits.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/task/ml_task_system.h"
#include "game/sprite_image_swap.h"
#include "sound/sound_ids.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/gun_rig.h"
#include "support/framework/print_capture.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeAutoPlayGame;
using testsupport::FakeCabinetPlayers;
using testsupport::FakeModeView;
using testsupport::FakeShell;
using testsupport::SlotView;
using testsupport::FakeSound;
using testsupport::GunRig;
using testsupport::LedPatternRecorder;
using testsupport::ShellPacket;

namespace {

// The credit manager beside a gun manager on the mouse (start = button 2), with a fake shell.
class CreditTest : public testing::Test {
protected:
    explicit CreditTest(const std::string& shellDataIni = "") : m_Rig(false, shellDataIni) {}
    void SetUp() override {
        testsupport::CreateSteadyShellLink(m_Shell.Port());
        ASSERT_TRUE(m_Shell.Accept());
        ShellPacket launched;
        ASSERT_TRUE(m_Shell.Read(&launched));
        m_Root = new MlTask(&m_Tasks);
        CreditMgr_Create(m_Root);
        m_Mgr = CreditMgr_Get();
        ASSERT_NE(m_Mgr, nullptr);
        m_Mgr->Main();  // the first Main only marks the manager started
    }
    void TearDown() override {
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        ShellMgr_Destroy();
    }
    // One frame as the game runs it: the 8 ms tick, the gun manager, the credit manager.
    void Frame() {
        CreditMgr_Tick();
        m_Rig.Frame();
        m_Mgr->Main();
    }
    std::vector<int32_t> SoundIds() const {
        std::vector<int32_t> ids;
        for (const auto& played : m_Sound.played) ids.push_back(played.id);
        return ids;
    }
    std::vector<ShellPacket> Sent() {
        std::vector<ShellPacket> packets;
        ShellPacket packet;
        while (m_Shell.Read(&packet, 50)) packets.push_back(packet);
        return packets;
    }

    GunRig m_Rig;
    FakeShell m_Shell;
    FakeModeView m_Modes{1};
    FakeSound m_Sound;
    SlotView m_Slots;
    LedPatternRecorder m_Lamps;
    FakeAutoPlayGame m_Game;
    FakeCabinetPlayers m_Players;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CCreditMgr* m_Mgr = nullptr;
};

TEST_F(CreditTest, RisingAndFallingCountsGiveTheirEventsSoundsTextsAndLamps) {
    struct Step {
        int32_t count;
        std::vector<int32_t> sounds;
        std::vector<int32_t> lamps;
        const char* text;
    };
    const Step steps[] = {
        {3, {}, {LED_PATTERN_INSERT_COIN}, "3 "},  // the first count after start-up: no event
        {5, {SND_SE_SYSTEM_CREDIT}, {LED_PATTERN_INSERT_COIN}, "5 "},
        {5, {}, {}, "5 "},
        {3, {}, {LED_PATTERN_PUSH_START}, "3 "},
        {12, {SND_SE_SYSTEM_CREDIT}, {LED_PATTERN_INSERT_COIN}, "12 "},
    };
    for (const Step& step : steps) {
        m_Sound.played.clear();
        LedPatternRecorder::Patterns().clear();
        CreditMgr_SetCredit(step.count);
        CreditMgr_Tick();
        EXPECT_EQ(SoundIds(), step.sounds) << step.count;
        EXPECT_EQ(LedPatternRecorder::Patterns(), step.lamps) << step.count;
        EXPECT_STREQ(CreditMgr_GetCreditText(0), step.text);
        EXPECT_EQ(CreditMgr_GetCreditCount(0), step.count);
        EXPECT_EQ(CreditMgr_IsCreditChanged(), step.lamps.empty() ? 0 : 1);
    }
    ASSERT_FALSE(m_Sound.played.empty());
    EXPECT_EQ(m_Sound.played[0].port, m_Sound.reservedPort);
    EXPECT_EQ(m_Sound.played[0].volume, 1.0f);
    testsupport::PrintCapture print;
    CreditMgr_SetCredit(256);
    CreditMgr_SetCredit(-1);
    EXPECT_EQ(CreditMgr_GetCreditCount(0), 12);
    EXPECT_NE(print.Text().find("refused"), std::string::npos);
}

TEST_F(CreditTest, TextsAndCountsOfPartialCoins) {
    struct Case {
        uint8_t credits, coins, perCredit;
        const char* text;
        int32_t count;
    };
    const Case cases[] = {
        {255, 0, 1, "0 ", 0},     {0, 0, 1, "0 ", 0},     {12, 0, 1, "12 ", 12},   {123, 0, 1, "123 ", 123},
        {0, 1, 2, "1/2", 0},      {255, 0, 2, "0/2", 0},  {3, 0, 2, "3 ", 3},      {3, 1, 2, "3 1/2", 0},
    };
    for (const Case& c : cases) {
        m_Mgr->m_Accounts[0] = {c.credits, c.coins};
        m_Mgr->m_Settings.coinsPerCredit = c.perCredit;
        EXPECT_STREQ(CreditMgr_GetCreditText(0), c.text) << int(c.credits) << " " << int(c.coins);
        EXPECT_EQ(CreditMgr_GetCreditCount(0), c.count) << c.text;
    }
    EXPECT_EQ(CreditMgr_GetCreditText(4), nullptr);
}

TEST_F(CreditTest, StatesAndPaymentFromTheSharedPoolAndFromOwnAccounts) {
    struct Case {
        uint8_t perPlayer;
        uint8_t credits[2];
        int32_t price;
        int32_t player;
        int32_t state;
        uint8_t left[2];
        std::vector<uint8_t> report;  // START_PRESSED payload, none when the start fails
    };
    const Case cases[] = {
        {0, {0, 0}, 1, 0, 0, {0, 0}, {}},
        {0, {1, 0}, 2, 1, 1, {1, 0}, {}},
        {0, {3, 0}, 2, 1, 2, {1, 0}, {1}},
        {1, {1, 4}, 1, 1, 2, {1, 3}, {2}},
        {1, {2, 0}, 1, 1, 0, {2, 0}, {}},
    };
    for (const Case& c : cases) {
        m_Mgr->m_Settings.perPlayerCredits = c.perPlayer;
        m_Mgr->m_Settings.price[CREDIT_USE_CONTINUE] = c.price;
        m_Mgr->m_Accounts[0] = {c.credits[0], 0};
        m_Mgr->m_Accounts[1] = {c.credits[1], 0};
        EXPECT_EQ(CreditMgr_GetCreditState(c.player, CREDIT_USE_CONTINUE), c.state) << c.player;
        EXPECT_EQ(CreditMgr_PayForStart(c.player, CREDIT_USE_CONTINUE), c.report.empty() ? 0 : 1);
        EXPECT_EQ(m_Mgr->m_Accounts[0].credits, c.left[0]);
        EXPECT_EQ(m_Mgr->m_Accounts[1].credits, c.left[1]);
        std::vector<ShellPacket> sent = Sent();
        ASSERT_EQ(sent.size(), c.report.empty() ? 0u : 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0].code, GAME_MSG_START_PRESSED);
            EXPECT_EQ(sent[0].payload, c.report);
        }
    }
    // Auto-play: a start always succeeds, takes nothing and reports nothing.
    m_Game.types[1] = 2;
    m_Mgr->m_Accounts[0] = {0, 0};
    EXPECT_EQ(CreditMgr_PayForStart(0, CREDIT_USE_START), 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CreditTest, TheEventRingHoldsFifteenEventsAndTheTickPlaysTwoAFrame) {
    CreditMgr_SetCredit(0);
    for (int32_t count = 1; count <= 20; ++count) CreditMgr_SetCredit(count);
    CreditMgr_Tick();
    EXPECT_EQ(m_Sound.played.size(), 2u);
    for (int i = 0; i < 10; ++i) CreditMgr_Tick();
    EXPECT_EQ(m_Sound.played.size(), 15u);
    // A hidden display leaves one event per tick; a cleared queue none.
    for (int32_t count = 21; count <= 24; ++count) CreditMgr_SetCredit(count);
    CreditMgr_SetDisplayVisible(0);
    CreditMgr_Tick();
    EXPECT_EQ(m_Sound.played.size(), 16u);
    CreditMgr_ClearEventQueue();
    CreditMgr_Tick();
    EXPECT_EQ(m_Sound.played.size(), 16u);
}

TEST_F(CreditTest, ACreditOnAnAttractScreenBringsUpTheTitle) {
    struct Case {
        int32_t mode;
        bool pending;
        std::vector<int32_t> requests;
        int32_t creditEntry;
    };
    const Case cases[] = {
        {1, false, {2}, 1}, {5, false, {2}, 1}, {2, false, {}, 1}, {1, true, {}, 0}, {6, false, {}, 0},
    };
    int32_t count = 0;
    for (const Case& c : cases) {
        m_Modes.mode = c.mode;
        m_Modes.pending = c.pending;
        m_Modes.requests.clear();
        m_Modes.creditEntry = 0;
        m_Game.requests.clear();
        m_Players.commands.clear();
        m_Mgr->m_AttractStyle = 0;
        CreditMgr_SetCredit(++count);
        CreditMgr_Tick();
        m_Mgr->Main();
        EXPECT_EQ(m_Modes.requests, c.requests) << c.mode;
        EXPECT_EQ(m_Modes.creditEntry, c.creditEntry) << c.mode;
        EXPECT_EQ(m_Game.requests, std::vector<int32_t>{2}) << c.mode;
        ASSERT_EQ(m_Players.commands.size(), 2u);
        EXPECT_EQ(m_Players.commands[0].command, CREDIT_PLAYER_COMMAND);
        EXPECT_EQ(m_Players.commands[1].player, 1);
        // Without a change nothing more happens.
        m_Modes.requests.clear();
        CreditMgr_Tick();
        m_Mgr->Main();
        EXPECT_TRUE(m_Modes.requests.empty());
    }
}

TEST_F(CreditTest, AHeldStartWithEnoughCreditsPaysAndAsksForTheGame) {
    CreditMgr_SetCredit(0);
    Frame();  // the first count is a change: the title is asked for
    m_Modes.requests.clear();
    g_MouseInput.held = 0x4;
    Frame();
    EXPECT_TRUE(m_Modes.requests.empty());
    EXPECT_EQ(m_Mgr->m_StartLampRequests[0], 0);  // nothing to pay with: no start lamp
    EXPECT_EQ(m_Sound.entries, 0);
    EXPECT_TRUE(Sent().empty());
    CreditMgr_SetCredit(2);
    CreditMgr_Tick();
    m_Mgr->Main();  // the change asks for the title; the start is taken in the same Main
    EXPECT_EQ(m_Modes.requests, (std::vector<int32_t>{2, 6}));
    m_Modes.requests.clear();
    LedPatternRecorder::Patterns().clear();
    EXPECT_EQ(CreditMgr_IsStartRequested(0), 1);
    m_Rig.Frame();
    m_Mgr->Main();
    EXPECT_EQ(CreditMgr_IsStartRequested(0), 1);
    EXPECT_EQ(CreditMgr_IsStartRequested(1), 0);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 1);
    EXPECT_EQ(m_Sound.entries, 1);
    EXPECT_EQ(m_Modes.requests.back(), 6);
    std::vector<ShellPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, GAME_MSG_START_PRESSED);
    // The request is repeated every frame until the mode changes; the player pays once. The tick
    // sees the fallen count: push start, and the title is asked for again.
    Frame();
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_PUSH_START});
    EXPECT_EQ(m_Modes.requests.back(), 6);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 1);
    // In the game the player-active flags are cleared only outside it.
    m_Modes.mode = 6;
    CreditMgr_SetPlayerActive(0, 1);
    Frame();
    EXPECT_EQ(m_Mgr->m_PlayerActive[0], 1);
    m_Modes.mode = 5;
    Frame();
    EXPECT_EQ(m_Mgr->m_PlayerActive[0], 0);
}

TEST_F(CreditTest, OwnAccountsLightInsertCoinForTheAccountThatChanged) {
    m_Mgr->m_Settings.perPlayerCredits = 1;
    CreditMgr_Tick();
    LedPatternRecorder::Patterns().clear();
    m_Mgr->m_Accounts[1].credits = 4;
    CreditMgr_Tick();
    EXPECT_EQ(CreditMgr_GetChangedAccount(), 1);
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_INSERT_COIN});
    m_Mgr->m_Accounts[1].credits = 2;  // fewer: still insert coin with own accounts
    CreditMgr_Tick();
    EXPECT_EQ(LedPatternRecorder::Patterns().back(), LED_PATTERN_INSERT_COIN);
}

TEST_F(CreditTest, TheShellsSetCreditReachesTheManager) {
    m_Shell.SendPacket(SHELL_MSG_SETCREDIT, {7});
    for (int i = 0; i < 200 && CreditMgr_GetCreditCount(0) != 7; ++i) ShellMgr_Update();
    EXPECT_EQ(CreditMgr_GetCreditCount(0), 7);
    EXPECT_STREQ(CreditMgr_GetCreditText(0), "7 ");
}

TEST_F(CreditTest, TheAttractDisplayShowsThePanelDigitsAndOnePrompt) {
    m_Mgr->Main();
    EXPECT_EQ(m_Mgr->m_Layout, 1);
    EXPECT_EQ(m_Mgr->m_AttractStyle, 1);
    for (int32_t slot : {3, 6, 7, 8, 25}) EXPECT_TRUE(SlotView::Created(slot, 0)) << slot;
    CreditMgr_SetCredit(1);
    m_Mgr->Main();
    EXPECT_FALSE(A2dMgr_IsSlotUsed(25));
    EXPECT_TRUE(SlotView::Created(26, 0));
    m_Mgr->Draw();
    EXPECT_TRUE(SlotView::Shown(3));
    EXPECT_TRUE(SlotView::Shown(26));
    EXPECT_TRUE(SlotView::Shown(6));
    EXPECT_EQ(A2dMgr_GetEndFrame(6), 210.0f);
    CreditMgr_SetDisplayVisible(0);
    m_Mgr->Draw();
    for (int slot = 3; slot <= 37; ++slot) EXPECT_FALSE(SlotView::Shown(slot)) << slot;
}

// The display creates its panels and prompts once and keeps them: an attract screen that outlasts
// their animation (the title and the ranking hold theirs for many seconds) still shows them, on
// the shared pool and on the players' own accounts, with and without enough credits.
TEST_F(CreditTest, ThePanelsAndPromptsStillShowOnceTheirAnimationHasRunOut) {
    struct Case {
        int32_t perPlayer;
        uint8_t credits;
        std::vector<int32_t> slots;  // panels and the prompt that show
    } cases[] = {{0, 0, {3, 25}}, {0, 2, {3, 26}}, {1, 0, {4, 5, 25}}, {1, 2, {4, 5, 26}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "per-player " << c.perPlayer << ", credits " << int(c.credits));
        A2dMgr_ReleaseAllSlots();
        m_Mgr->m_Settings.perPlayerCredits = c.perPlayer;
        for (auto& account : m_Mgr->m_Accounts) account.credits = c.credits;
        m_Mgr->Main();
        m_Mgr->Draw();
        for (int32_t slot : c.slots) {
            ASSERT_TRUE(SlotView::Shown(slot)) << slot;
            // Three frames past the last one of its animation.
            const float last = A2dMgr_GetEndFrame(slot);
            A2dMgr_SetFrame(slot, last);
            for (int32_t step = 0; step < 3; ++step) a2d::FindEntity(static_cast<uint32_t>(slot))->Update();
        }
        m_Mgr->Main();
        m_Mgr->Draw();
        for (int32_t slot : c.slots) {
            EXPECT_TRUE(SlotView::Shown(slot)) << slot;
            EXPECT_GE(A2dMgr_GetFrame(slot), A2dMgr_GetStartFrame(slot)) << slot;
            EXPECT_LE(A2dMgr_GetFrame(slot), A2dMgr_GetEndFrame(slot)) << slot << " ran out of its animation";
        }
    }
}

// The attract screens leave the attract look on; once the game has cleared it, the play shows
// the count's digits and no panel or start prompt, neither the shared one nor a player's.
TEST_F(CreditTest, ThePlayShowsTheDigitsWithoutAnyStartPrompt) {
    CreditMgr_SetCredit(3);
    m_Mgr->Main();
    m_Mgr->Draw();
    ASSERT_EQ(m_Mgr->m_AttractStyle, 1);
    EXPECT_TRUE(SlotView::Shown(26)) << "the attract screens ask for start";
    m_Modes.mode = 6;
    m_Mgr->Main();
    EXPECT_EQ(m_Mgr->m_Layout, 3);
    ASSERT_TRUE(SlotView::Created(26, 0));
    ASSERT_TRUE(SlotView::Created(29 + 2, 0)) << "player 1's prompt by his credit state";
    m_Mgr->Draw();
    EXPECT_TRUE(SlotView::Shown(31)) << "still the attract look";
    CreditMgr_SetAttractStyle(0);  // as the game's start does
    for (int32_t frame = 0; frame < 2; ++frame) {
        m_Mgr->Main();
        m_Mgr->Draw();
        for (int32_t slot = 24; slot <= 37; ++slot) EXPECT_FALSE(SlotView::Shown(slot)) << slot;
        for (int32_t slot : {3, 4, 5}) EXPECT_FALSE(SlotView::Shown(slot)) << slot;
        EXPECT_TRUE(SlotView::Shown(6) && SlotView::Shown(7)) << "the count stays";
        EXPECT_EQ(A2dMgr_GetEndFrame(6), 239.0f);
    }
    // A credit during the play changes the digits, not the look.
    CreditMgr_SetCredit(4);
    CreditMgr_Tick();
    m_Mgr->Main();
    m_Mgr->Draw();
    EXPECT_EQ(m_Mgr->m_AttractStyle, 0);
    EXPECT_FALSE(SlotView::Shown(26));
    // Back on an attract screen the look returns with the layout.
    m_Modes.mode = 1;
    m_Mgr->Main();
    m_Mgr->Draw();
    EXPECT_EQ(m_Mgr->m_AttractStyle, 1);
    EXPECT_TRUE(SlotView::Shown(26));
}

std::vector<std::pair<uint32_t, uint32_t>> g_CreditSwaps;
void RecordCreditSwap(uint32_t target, uint32_t source) {
    g_CreditSwaps.push_back({target, source});
}

// The last image each sprite was given.
uint32_t LastImageOf(uint32_t sprite) {
    for (auto it = g_CreditSwaps.rbegin(); it != g_CreditSwaps.rend(); ++it)
        if (it->first == sprite) return it->second;
    return 0;
}

TEST_F(CreditTest, TheDigitSpritesShowTheCountAsTwoDigits) {
    SpriteImageSwap_SetObserver(&RecordCreditSwap);
    struct Case {
        int32_t credits, tens, units;
    } cases[] = {{0, 0, 0}, {7, 0, 7}, {42, 4, 2}, {99, 9, 9}, {150, 9, 9}};
    for (const Case& c : cases) {
        g_CreditSwaps.clear();
        CreditMgr_SetCredit(c.credits);
        m_Mgr->Main();
        EXPECT_EQ(LastImageOf(CreditMgr_DigitSprite(6)), kCreditDigitImages + uint32_t(c.tens)) << c.credits;
        EXPECT_EQ(LastImageOf(CreditMgr_DigitSprite(7)), kCreditDigitImages + uint32_t(c.units)) << c.credits;
    }
    SpriteImageSwap_SetObserver(nullptr);
}

class FreePlayCreditTest : public CreditTest {
protected:
    FreePlayCreditTest() : CreditTest("[Credit]\nFreeplay=3\n") {}
};

TEST_F(FreePlayCreditTest, EverythingIsFreeAndTheTextsAreNull) {
    EXPECT_EQ(CreditMgr_IsFreePlay(), 1);
    EXPECT_EQ(CreditMgr_GetCreditText(0), nullptr);
    EXPECT_EQ(CreditMgr_GetCreditCount(0), -1);
    EXPECT_EQ(CreditMgr_GetCreditState(1, CREDIT_USE_START), 2);
    CreditMgr_SetCredit(0);
    CreditMgr_SetCredit(4);
    CreditMgr_Tick();
    EXPECT_TRUE(m_Sound.played.empty());
    EXPECT_EQ(CreditMgr_IsCreditChanged(), 0);
    EXPECT_EQ(CreditMgr_PayForStart(1, CREDIT_USE_START), 1);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 4);
    std::vector<ShellPacket> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, std::vector<uint8_t>{1});
    // The panel comes back in its second variant without digits.
    m_Mgr->Main();
    EXPECT_TRUE(SlotView::Created(3, 1));
    EXPECT_FALSE(A2dMgr_IsSlotUsed(6));
}

// The shell sends its count as it connects, before the game's task tree (and so the credit
// manager) exists: the manager takes the count the link kept when it is created.
TEST(CreditMgrLateStart, TakesTheCountTheShellSentBeforeIt) {
    FakeSound sound;
    FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    struct Case {
        std::vector<uint8_t> sent;
        uint8_t held;
    } cases[] = {{{}, CREDIT_NOT_SENT}, {{9}, 9}, {{4, 0}, 0}};  // in turn, over one link
    for (const Case& c : cases) {
        for (uint8_t count : c.sent) {
            shell.SendPacket(SHELL_MSG_SETCREDIT, {count});
            for (int i = 0; i < 200 && ShellMgr_GetLastCredit() != count; ++i) ShellMgr_Update();
            ASSERT_EQ(ShellMgr_GetLastCredit(), count);
        }
        ASSERT_EQ(CreditMgr_Get(), nullptr);
        MlTaskSystem tasks;
        testsupport::PrintCapture capture;
        CreditMgr_Create(new MlTask(&tasks));
        ASSERT_NE(CreditMgr_Get(), nullptr);
        EXPECT_EQ(CreditMgr_Get()->m_Accounts[0].credits, c.held);
        if (c.held != CREDIT_NOT_SENT) {
            EXPECT_NE(capture.Text().find("[CreditMgr] credits: " + std::to_string(c.held)), std::string::npos);
        }
        CreditMgr_Tick();
        EXPECT_TRUE(sound.played.empty()) << "a count taken at creation is the first: no credit sound";
        tasks.KillRoots();
        tasks.RunCleanUp();
    }
    ShellMgr_Destroy();
}

// The free-play panel is created anew at every update, after Draw hid the slots of the frame
// before: it shows only where Draw would show it, in the attract look with the display on.
TEST_F(FreePlayCreditTest, TheFreePlayPanelShowsOnlyInTheAttractLookWithTheDisplayOn) {
    struct Case {
        int32_t mode;
        int32_t attractStyle;
        int32_t visible;
        bool shown;
    } cases[] = {{1, 1, 1, true}, {1, 1, 0, false}, {6, 0, 1, false}, {6, 0, 0, false}};
    for (const Case& c : cases) {
        m_Modes.mode = c.mode;
        m_Mgr->Main();  // the layout of the mode, and with it the attract look of the attract screens
        m_Mgr->m_AttractStyle = c.attractStyle;
        CreditMgr_SetDisplayVisible(c.visible);
        m_Mgr->Main();
        ASSERT_TRUE(SlotView::Created(3, 1)) << c.mode;
        EXPECT_EQ(SlotView::Shown(3), c.shown) << "mode " << c.mode << ", display " << c.visible;
    }
}

TEST(CreditMgrAbsent, TheFreeFunctionsAnswerTheirNoManagerValues) {
    ASSERT_EQ(CreditMgr_Get(), nullptr);
    EXPECT_EQ(CreditMgr_IsFreePlay(), 1);
    EXPECT_EQ(CreditMgr_GetPrice(0), 1);
    EXPECT_EQ(CreditMgr_GetCreditState(0, 0), 0);
    EXPECT_EQ(CreditMgr_PayForStart(0, 0), 0);
    EXPECT_EQ(CreditMgr_GetCreditText(0), nullptr);
    CreditMgr_SetCredit(3);
    CreditMgr_Tick();
    EXPECT_EQ(CreditMgr_IsStartRequested(0), 0);
}

}  // namespace
