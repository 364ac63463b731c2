/*
 * Drives the mouse server through a simulated device hub and checks what its clients report after
 * an update. A test creates the server, attaches VoMouse clients, changes the mouse or cursor,
 * then calls VoMouseServerUpdate, which is the point where clients see the change. Tests that need
 * input spend one update beforehand, because the first update reads nothing from the device. The
 * cursor position comes from the window system, while buttons, deltas and wheel come from the
 * mouse device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/input/vo_mouse.h"
#include "input_fixture.h"
#include "platform/win32/cursor.h"

namespace {

class MouseTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        m_Mouse = Hub().AddDevice(dinput::DeviceKind::Mouse, "mouse");
    }
    uint32_t m_Mouse = 0;
};

TEST_F(MouseTest, MessagesWithoutAServer) {
    EXPECT_EQ(VoMouseServerUpdate(), 0);
    EXPECT_TRUE(Printed("mouse server does not exist."));
    // Update and destroy print the same text, so without clearing, the second check would pass on
    // the first message.
    m_Print.Clear();
    EXPECT_EQ(VoMouseServerDestroy(), 0);
    EXPECT_TRUE(Printed("mouse server does not exist."));
    VoMouse orphan;
    EXPECT_TRUE(orphan.IsFailed());
    EXPECT_TRUE(Printed("Mouse server does not exist."));
    SetCursorPos(12, 34);
    EXPECT_EQ(orphan.Update(), 0) << "no state pointer";
    EXPECT_EQ(orphan.GetX(), 12) << "the cursor is still refreshed";
    EXPECT_EQ(orphan.GetY(), 34);

    // The refused second create leaves the first server in place, which is why the end call still
    // returns 1.
    ASSERT_EQ(VoMouseServerCreate(), 1);
    EXPECT_EQ(VoMouseServerCreate(), 0);
    EXPECT_TRUE(Printed("mouse server already exists."));
    EXPECT_EQ(VoMouseServerEnd(), 1);
}

TEST_F(MouseTest, CursorInClientCoordinatesForBothWindowStyles) {
    ASSERT_EQ(VoMouseServerCreate(), 1);
    // A popup has no frame and a captioned window does, so the client area starts at a different
    // offset from the window corner; the client coordinates must come out the same for both.
    for (LONG style : {WS_POPUP, WS_CAPTION | WS_SYSMENU}) {
        win32::SetWindowPlacement(m_Window, win32::WindowPlacement{style, 400, 300, 640, 480, 9});
        VoMouse client;
        VoMouseServerUpdate();
        win32::NoteCursorMotion(9, 0, 0);  // SDL reports the client's top-left corner
        VoMouseServerUpdate();
        EXPECT_EQ(client.GetX(), 0) << style;
        EXPECT_EQ(client.GetY(), 0) << style;
        win32::NoteCursorMotion(9, 25, 70);
        VoMouseServerUpdate();
        float x = 0;
        float y = 0;
        float wheel = -1;
        client.GetPosition(&x, &y, &wheel);
        EXPECT_EQ(x, 25.0f) << style;
        EXPECT_EQ(y, 70.0f) << style;
        // A position is set in client coordinates. If setting and reading allowed for the frame
        // differently, 100, 200 would come back shifted for the captioned window.
        client.SetPosition(100, 200, 0);
        VoMouseServerUpdate();
        EXPECT_EQ(client.GetX(), 100) << "a set position reads back, style " << style;
        EXPECT_EQ(client.GetY(), 200) << style;
    }
}

TEST_F(MouseTest, MotionWheelTotalAndButtons) {
    ASSERT_EQ(VoMouseServerCreate(), 1);
    VoMouse client;
    // This 120 arrives before the first update and is dropped from the wheel total: the final
    // total is 240 - 120 = 120, not 240. The button held over the same time is still picked up by
    // the second update.
    Hub().Move(m_Mouse, 2, 120);
    Hub().SetButton(m_Mouse, 0, true);
    EXPECT_EQ(VoMouseServerUpdate(), 1);
    EXPECT_FALSE(client.IsDown(0)) << "the first update reads nothing";
    EXPECT_EQ(client.GetWheel(), 0);

    EXPECT_EQ(VoMouseServerUpdate(), 1);
    EXPECT_TRUE(client.IsPressed(0)) << "a button held from the start";
    Hub().Move(m_Mouse, 0, 7);
    Hub().Move(m_Mouse, 1, -3);
    Hub().Move(m_Mouse, 2, 240);
    Hub().SetButton(m_Mouse, 0, false);
    Hub().SetButton(m_Mouse, 2, true);
    VoMouseServerUpdate();
    EXPECT_EQ(client.GetDeltaX(), 7);
    EXPECT_EQ(client.GetDeltaY(), -3);
    EXPECT_EQ(client.GetDeltaZ(), 240);
    EXPECT_TRUE(client.IsReleased(0));
    EXPECT_TRUE(client.IsPressed(2));
    EXPECT_FALSE(client.IsDown(1));
    Hub().Move(m_Mouse, 2, -120);
    VoMouseServerUpdate();
    EXPECT_EQ(client.GetWheel(), 120) << "the wheel total sums every motion since construction";
    EXPECT_EQ(client.GetDeltaX(), 0);
}

// In both cases the first repeat falls on update delay + 1 and the rest follow at the interval.
// Delay 2 with interval 3 gives 3, 6 and 9; the next would be 12, past the ten updates run here.
TEST_F(MouseTest, RepeatHasNoPressTerm) {
    ASSERT_EQ(VoMouseServerCreate(), 1);
    VoMouseServerUpdate();
    struct Case {
        int32_t delay;
        int32_t interval;
        std::vector<int> updates;  // updates (1 = the press) that repeat
    };
    const Case cases[] = {{0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {2, 3, {3, 6, 9}}};
    for (const Case& c : cases) {
        VoMouse client;
        client.SetRepeat(c.delay, c.interval);
        Hub().SetButton(m_Mouse, 1, true);
        std::vector<int> seen;
        for (int update = 1; update <= 10; ++update) {
            VoMouseServerUpdate();
            if (client.IsRepeat(1)) seen.push_back(update);
        }
        EXPECT_EQ(seen, c.updates) << "delay " << c.delay << " interval " << c.interval;
        // The release needs its own update, so that the next case begins with the button up and
        // its update 1 is a real press.
        Hub().SetButton(m_Mouse, 1, false);
        VoMouseServerUpdate();
    }
}

TEST_F(MouseTest, LostOrUnacquiredMouseIsReacquiredAndClientsKeepTheirState) {
    ASSERT_EQ(VoMouseServerCreate(), 1);
    VoMouse client;
    VoMouseServerUpdate();
    Hub().SetButton(m_Mouse, 0, true);
    VoMouseServerUpdate();
    ASSERT_TRUE(client.IsPressed(0));

    // Losing the input makes the current read fail, and blocking acquisition keeps the server from
    // recovering, so the two failing updates take different paths.
    Hub().LoseInput(m_Mouse);
    Hub().SetAcquireBlocked(m_Mouse, true);
    EXPECT_EQ(VoMouseServerUpdate(), 0) << "input lost";
    EXPECT_EQ(VoMouseServerUpdate(), 0) << "not acquired";
    EXPECT_TRUE(client.IsPressed(0));
    Hub().SetAcquireBlocked(m_Mouse, false);
    // The update that acquires the mouse still returns 0 and leaves the client alone. The
    // following one reads the held button, which turns the old press into a plain hold.
    EXPECT_EQ(VoMouseServerUpdate(), 0) << "acquired again in this update";
    EXPECT_EQ(VoMouseServerUpdate(), 1);
    EXPECT_FALSE(client.IsPressed(0));
    EXPECT_TRUE(client.IsDown(0));
}

TEST_F(MouseTest, StartFailureMessages) {
    Hub().SetCreateResult(E_FAIL);
    // Creation succeeds although DirectInput will fail, because DirectInput is started by the
    // update. The failure therefore shows up there, and again on the next update.
    ASSERT_EQ(VoMouseServerCreate(), 1);
    EXPECT_EQ(VoMouseServerUpdate(), 0);
    EXPECT_TRUE(Printed("DirectInput8 Create Error."));
    EXPECT_EQ(VoMouseServerUpdate(), 0);
    EXPECT_EQ(VoMouseServerDestroy(), 1);
    Hub().SetCreateResult(DI_OK);
    Hub().SetCreateDeviceFails(true);
    ASSERT_EQ(VoMouseServerCreate(), 1);
    EXPECT_EQ(VoMouseServerUpdate(), 0);
    EXPECT_TRUE(Printed("CreateDevice Error."));
}

}  // namespace
