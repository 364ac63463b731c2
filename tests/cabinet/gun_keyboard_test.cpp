// The keyboard standing in for the shell's coins and the guns' START buttons while no shell is
// connected: coins become credits a start can pay with, the START keys start their player, and
// with a shell connected the same keys do nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_keyboard.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/input/vo_keybd.h"
#include "framework/task/ml_task_system.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "sound/sound_ids.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/gun_rig.h"
#include "support/framework/print_capture.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeModeView;
using testsupport::FakeShell;
using testsupport::FakeSound;
using testsupport::GunRig;
using testsupport::ShellPacket;

namespace {

// The credit manager (free play off) beside the gun manager on the mouse, a keyboard on the
// scripted input hub and, when asked, a connected shell.
class GunKeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        dinput::Hub().Reset();
        m_Keyboard = dinput::Hub().AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
        ASSERT_EQ(VoKeybdServerCreate(), 1);
        GunKeyboard_Reset();
        m_Root = new MlTask(&m_Tasks);
        CreditMgr_Create(m_Root);
        m_Mgr = CreditMgr_Get();
        ASSERT_NE(m_Mgr, nullptr);
        Frame();  // the keyboard opens; the first Main only marks the manager started
    }
    void TearDown() override {
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        if (m_Shell) ShellMgr_Destroy();
        VoKeybdServerDestroy();
        GunKeyboard_Reset();
        dinput::Hub().Reset();
    }
    void ConnectShell() {
        m_Shell = std::make_unique<FakeShell>();
        testsupport::CreateSteadyShellLink(m_Shell->Port());
        ASSERT_TRUE(m_Shell->Accept());
    }
    // One frame as the game runs it: the keyboard read, the tick, the gun and credit managers.
    void Frame() {
        VoKeybdServerUpdate();
        CreditMgr_Tick();
        m_Rig.Frame();
        m_Mgr->Main();
    }
    // A key pressed and released between two frames.
    void Tap(uint8_t key) {
        dinput::Hub().SetKey(m_Keyboard, key, true);
        dinput::Hub().SetKey(m_Keyboard, key, false);
        Frame();
    }

    GunRig m_Rig{false, "[Credit]\nFreeplay=0\n"};
    FakeModeView m_Modes{1};
    FakeSound m_Sound;
    testsupport::SlotView m_Slots;
    std::unique_ptr<FakeShell> m_Shell;
    uint32_t m_Keyboard = 0;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CCreditMgr* m_Mgr = nullptr;
};

TEST_F(GunKeyboardTest, WithoutAShellCoinKeysGrantCreditsAndStartKeysStartTheirPlayer) {
    testsupport::PrintCapture print;
    EXPECT_EQ(CreditMgr_GetCreditState(0, CREDIT_USE_START), 0);
    // A held coin key is one coin; each player's key adds to the shared pool.
    dinput::Hub().SetKey(m_Keyboard, DIK_5, true);
    for (int32_t frame = 0; frame < 3; ++frame) Frame();
    dinput::Hub().SetKey(m_Keyboard, DIK_5, false);
    Frame();
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 1);
    Tap(DIK_6);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 2);
    EXPECT_NE(print.Text().find("keyboard: a coin for player 2 (credits: 2)"), std::string::npos) << print.Text();
    // Both coins are credit events, the first one included although no count had come before;
    // the next tick plays the last one.
    Frame();
    int32_t credits = 0;
    for (const auto& played : m_Sound.played) credits += played.id == SND_SE_SYSTEM_CREDIT;
    EXPECT_EQ(credits, 2);

    // The coins brought the title up; each START key, tapped between two frames, starts its own
    // player and pays one credit.
    m_Modes.mode = 2;
    m_Modes.requests.clear();
    Tap(DIK_1);
    EXPECT_EQ(CreditMgr_IsStartRequested(0), 1);
    EXPECT_EQ(CreditMgr_IsStartRequested(1), 0);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 1);
    Tap(DIK_2);
    EXPECT_EQ(CreditMgr_IsStartRequested(1), 1);
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, 0);
    EXPECT_EQ(m_Modes.requests.back(), 6);
}

TEST_F(GunKeyboardTest, WithAShellConnectedTheKeysDoNothing) {
    ConnectShell();
    m_Modes.mode = 2;
    for (uint8_t key : {DIK_5, DIK_6, DIK_1, DIK_2}) {
        dinput::Hub().SetKey(m_Keyboard, key, true);
        Frame();
        EXPECT_EQ(GunKeyboard_IsStartOn(0) + GunKeyboard_IsStartOn(1), 0) << int(key);
        dinput::Hub().SetKey(m_Keyboard, key, false);
        Frame();
    }
    EXPECT_EQ(m_Mgr->m_Accounts[0].credits, CREDIT_NOT_SENT);
    EXPECT_EQ(CreditMgr_IsStartRequested(0) + CreditMgr_IsStartRequested(1), 0);
    EXPECT_TRUE(m_Modes.requests.empty() || m_Modes.requests.back() != 6);
}

}  // namespace
