#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cabinet/gun/gun_joystick.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "platform/dinput/input_hub.h"
#include "support/cabinet/fake_shell.h"
#include "support/framework/print_capture.h"
#include "support/cabinet/steady_shell_link.h"

using dinput::Hub;
using testsupport::FakeShell;
using testsupport::ShellPacket;

namespace {

// Hub axes 0 X, 1 Y, 2 Z, 3 Rx; buttons 0..5.
class GunJoystickTest : public testing::Test {
protected:
    void SetUp() override {
        dinput::UseScriptedInput(true);
        Hub().Reset();
        m_Id = Hub().AddJoystick("Gun Board", 6, 4, 0);
        setenv(kGunJoystickVariable, "Gun Board", 1);
        GunJoystick_Create(nullptr);
        ASSERT_EQ(GunJoystick_IsPresent(), 1);
    }
    void TearDown() override {
        GunJoystick_Free();
        unsetenv(kGunJoystickVariable);
        Hub().Reset();
    }

    uint32_t m_Id = 0;
};

TEST_F(GunJoystickTest, AxesScaleToInvertedBytesForBothGuns) {
    struct Case {
        int32_t raw;
        int16_t scaled;
    };
    // Raw -32768..32767 reads -1000..1000; (1000 - axis) * 255 / 2000, truncated.
    const Case cases[] = {{-32768, 255}, {32767, 0}, {0, 127}, {-16384, 191}, {16384, 63}, {-1, 127}};
    for (const Case& c : cases) {
        for (int axis = 0; axis < 4; ++axis) Hub().SetAxis(m_Id, axis, c.raw);
        GunJoystick_Update();
        int16_t first = -1;
        int16_t second = -1;
        GunJoystick_GetGun1Axes(&first, &second);
        EXPECT_EQ(first, c.scaled) << c.raw;
        EXPECT_EQ(second, c.scaled) << c.raw;
        GunJoystick_GetGun2Axes(&first, &second);
        EXPECT_EQ(first, c.scaled) << c.raw;
        EXPECT_EQ(second, c.scaled) << c.raw;
    }
    // Gun 1 is (Y, X), gun 2 is (Rx, Z).
    Hub().SetAxis(m_Id, 0, -32768);
    Hub().SetAxis(m_Id, 1, 32767);
    Hub().SetAxis(m_Id, 2, 32767);
    Hub().SetAxis(m_Id, 3, -32768);
    GunJoystick_Update();
    int16_t first = 0;
    int16_t second = 0;
    GunJoystick_GetGun1Axes(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 255);
    GunJoystick_GetGun2Axes(&first, &second);
    EXPECT_EQ(first, 255);
    EXPECT_EQ(second, 0);
}

TEST_F(GunJoystickTest, ButtonSlotsSwapTheLeverContacts) {
    struct Case {
        int button;
        int slot;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}};
    for (const Case& c : cases) {
        Hub().SetButton(m_Id, c.button, true);
        GunJoystick_Update();
        for (int slot = 0; slot < GUN_JOYSTICK_SLOTS; ++slot) {
            EXPECT_EQ(GunJoystick_IsButtonOn(slot), slot == c.slot ? 1 : 0) << c.button << " " << slot;
        }
        Hub().SetButton(m_Id, c.button, false);
        GunJoystick_Update();
    }
    EXPECT_EQ(GunJoystick_IsButtonOn(-1), 0);
    EXPECT_EQ(GunJoystick_IsButtonOn(GUN_JOYSTICK_SLOTS), 0);
}

TEST_F(GunJoystickTest, PressLastsOneReadAndSurvivesFailedPolls) {
    Hub().SetButton(m_Id, 2, true);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonPressed(2), 1);
    // Failed polls read nothing: the edge of the last good read stays.
    Hub().SetPollFails(m_Id, true);
    GunJoystick_Update();
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonPressed(2), 1);
    Hub().SetPollFails(m_Id, false);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(2), 1);
    EXPECT_EQ(GunJoystick_IsButtonPressed(2), 0);
    // A failed state read also keeps the buffers.
    Hub().SetButton(m_Id, 2, false);
    Hub().SetReadFailure(m_Id, DIERR_NOTACQUIRED);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(2), 1);
    Hub().SetReadFailure(m_Id, DI_OK);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(2), 0);
}

TEST_F(GunJoystickTest, LostInputIsReacquiredWithABoundPerFrame) {
    testsupport::PrintCapture print;
    Hub().LoseInput(m_Id);
    Hub().SetAcquireLost(m_Id, -1);
    for (int frame = 0; frame < 3; ++frame) {
        const int32_t before = Hub().Find(m_Id)->acquireCalls;
        GunJoystick_Update();
        EXPECT_EQ(Hub().Find(m_Id)->acquireCalls - before, GUN_JOYSTICK_ACQUIRE_ATTEMPTS);
    }
    size_t reports = 0;
    for (const std::string& piece : print.Pieces()) reports += piece.find("input stays lost") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    // Once acquisition works the device reads again: acquire, the one lost read it owes,
    // acquire, read.
    Hub().SetAcquireLost(m_Id, 0);
    Hub().SetButton(m_Id, 0, true);
    for (int frame = 0; frame < 3; ++frame) GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(0), 0);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(0), 1);
}

TEST(GunJoystickAbsent, WithoutADeviceQueriesAnswerZeroAndLeaveOutputs) {
    dinput::UseScriptedInput(true);
    Hub().Reset();
    unsetenv(kGunJoystickVariable);
    int16_t first = 7;
    int16_t second = 9;
    GunJoystick_GetGun1Axes(&first, &second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(GunJoystick_IsPresent(), 0);
    GunJoystick_Create(nullptr);
    EXPECT_EQ(GunJoystick_IsPresent(), 0);
    ASSERT_NE(GunJoystick_Get(), nullptr);
    GunJoystick_Update();
    EXPECT_EQ(GunJoystick_IsButtonOn(0), 0);
    GunJoystick_Free();
    EXPECT_EQ(GunJoystick_Get(), nullptr);
}

TEST(GunJoystickRecoil, ChangesAreReportedOnceAndARequestLastsOneFrame) {
    dinput::UseScriptedInput(true);
    Hub().Reset();
    FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    ShellPacket packet;
    ASSERT_TRUE(shell.Read(&packet));
    GunJoystick_Create(nullptr);  // no device: recoil still reaches the shell
    struct Step {
        int requestGun;  // -1 none
        std::vector<std::vector<uint8_t>> sent;
    };
    const Step steps[] = {
        {0, {{1, 1, 7}}},   // on
        {0, {}},            // still on: nothing new
        {-1, {{1, 0, 7}}},  // no request: off once
        {-1, {}},
        {1, {{2, 1, 7}}},
        {-1, {{2, 0, 7}}},
    };
    for (const Step& step : steps) {
        if (step.requestGun >= 0) GunJoystick_RequestRecoil(step.requestGun, 7);
        GunJoystick_Update();
        for (const std::vector<uint8_t>& payload : step.sent) {
            ASSERT_TRUE(shell.Read(&packet));
            EXPECT_EQ(packet.code, GAME_MSG_TRIGGER_RECOIL);
            EXPECT_EQ(packet.payload, payload);
        }
        EXPECT_TRUE(shell.Quiet(20));
    }
    // The entry points without a pattern keep the last one.
    GunJoystick_RequestRecoil2();
    GunJoystick_Update();
    ASSERT_TRUE(shell.Read(&packet));
    EXPECT_EQ(packet.payload, (std::vector<uint8_t>{2, 1, 7}));
    GunJoystick_Free();
    ShellMgr_Destroy();
}

}  // namespace
