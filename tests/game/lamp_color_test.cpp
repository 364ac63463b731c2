/*
 * Feeds a series of lamp masks to the colour reporter and reads from a fake shell which code, if
 * any, was sent. The reporter remembers the last mask between calls, so the order of the steps
 * matters.
 */
#include <gtest/gtest.h>

#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/lamp_color.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/manual_clock.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeShell;
using testsupport::ShellPacket;

TEST(LampColorReport, SendsTheColourCodeOfEachChangedMask) {
    testsupport::ManualClock clock;
    FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    ShellPacket packet;
    ASSERT_TRUE(shell.Read(&packet));
    // Without a cleared memory, the first mask 0 could count as unchanged and send nothing.
    ResetLampColorReportForTest();

    // Mask 0x4000 sends nothing but is still remembered, so the 0x3800 after it counts as a change
    // and sends 7 again.
    struct Step {
        uint32_t mask;
        int32_t sentCode;  // -1: nothing sent
    } steps[] = {
        {0, 0},       {0, -1},      {0x2000, 1}, {0x2000, -1}, {0x800, 2},   {0x1000, 3}, {0x3000, 4},
        {0x2800, 5},  {0x1800, 6},  {0x3800, 7}, {0x4000, -1}, {0x3800, 7},  {0x3800, -1},
    };
    for (const Step& step : steps) {
        LampColorReport(step.mask);
        if (step.sentCode < 0) {
            EXPECT_TRUE(shell.Quiet()) << std::hex << step.mask;
            continue;
        }
        ASSERT_TRUE(shell.Read(&packet)) << std::hex << step.mask;
        EXPECT_EQ(packet.code, GAME_MSG_OUTER_LIGHT_COLOR);
        EXPECT_EQ(packet.payload, std::vector<uint8_t>{static_cast<uint8_t>(step.sentCode)});
    }
    ShellMgr_Destroy();
}
