/*
 * Checks the keyboard server and its VoKeybd clients against a scripted device. The tests change
 * keys on the input hub, update the server, then ask a client about held, pressed, released and
 * repeating keys. A change becomes visible only through an update, and the first update after
 * creation reads nothing, so tests spend one before they rely on key state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/input/vo_keybd.h"
#include "input_fixture.h"
#include "platform/dinput/dinput_dik.h"

namespace {

class KeybdTest : public InputTest {
protected:
    void SetUp() override {
        // The base setup resets the hub, so the keyboard has to be added after it.
        InputTest::SetUp();
        m_Keyboard = Hub().AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
    }
    uint32_t m_Keyboard = 0;
};

TEST_F(KeybdTest, MessagesWithoutAServer) {
    EXPECT_EQ(VoKeybdServerUpdate(), 0);
    EXPECT_TRUE(Printed("keyboard server does not exist."));
    EXPECT_EQ(VoKeybdGetKeyState(), nullptr);
    // The two messages differ in the case of their first letter, so the text captured from the
    // update cannot satisfy the check for the client.
    VoKeybd orphan;
    EXPECT_TRUE(orphan.IsFailed());
    EXPECT_TRUE(Printed("Keyboard server does not exist."));
    EXPECT_EQ(VoKeybdServerDestroy(), 1) << "nothing to destroy is not a failure";

    ASSERT_EQ(VoKeybdServerCreate(), 1);
    EXPECT_EQ(VoKeybdServerCreate(), 0);
    EXPECT_TRUE(Printed("Keybord Server already exist."));
    EXPECT_EQ(VoKeybdServerEnd(), 1);
}

TEST_F(KeybdTest, FirstUpdateReadsNothingAndAHeldKeyIsPressedOnTheSecond) {
    Hub().SetKey(m_Keyboard, DIK_SPACE, true);
    ASSERT_EQ(VoKeybdServerCreate(), 1);
    VoKeybd client;
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_FALSE(client.IsDown(DIK_SPACE));
    EXPECT_EQ(VoKeybdGetKeyState()[DIK_SPACE], 0);
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_TRUE(client.IsDown(DIK_SPACE));
    EXPECT_TRUE(client.IsPressed(DIK_SPACE));
    uint8_t copy[256] = {};
    VoKeybdServerGet()->CopyKeyState(copy);
    EXPECT_EQ(copy[DIK_SPACE], 0x80);
    // The key is still held, but a press lasts for one update only.
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_FALSE(client.IsPressed(DIK_SPACE));
    Hub().SetKey(m_Keyboard, DIK_SPACE, false);
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_TRUE(client.IsReleased(DIK_SPACE));
    EXPECT_FALSE(client.IsDown(DIK_SPACE));
    EXPECT_EQ(client.GetHoldCount(DIK_SPACE), 0);
}

// Hold counts at which a held key repeats, over 10 updates from the press (hold count 1).
std::vector<int> RepeatHolds(int32_t delay, int32_t interval, uint32_t keyboard) {
    // A new client per schedule, so no hold count carries over from the last one.
    VoKeybd client;
    client.SetRepeat(delay, interval);
    std::vector<int> holds;
    dinput::Hub().SetKey(keyboard, DIK_A, true);
    for (int i = 0; i < 10; ++i) {
        VoKeybdServerUpdate();
        if (client.IsRepeat(DIK_A)) holds.push_back(client.GetHoldCount(DIK_A));
    }
    // Releases the key and lets the server see it, so the next schedule starts with the key up.
    dinput::Hub().SetKey(keyboard, DIK_A, false);
    VoKeybdServerUpdate();
    return holds;
}

TEST_F(KeybdTest, RepeatSchedules) {
    ASSERT_EQ(VoKeybdServerCreate(), 1);
    VoKeybdServerUpdate();
    EXPECT_EQ(RepeatHolds(0, 1, m_Keyboard), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The press itself counts, the next repeat comes after the delay at 1 + 2 = 3, and then every
    // 3 updates: 6 and 9. The following one, at 12, is past the 10 updates.
    EXPECT_EQ(RepeatHolds(2, 3, m_Keyboard), (std::vector<int>{1, 3, 6, 9}));
    EXPECT_EQ(RepeatHolds(0, 0, m_Keyboard), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
        << "an interval below 1 is stored as 1";
    VoKeybd client;
    // The call returns the interval it was passed, -3, although 1 is what it stores.
    EXPECT_EQ(client.SetRepeat(4, -3), -3);
    int32_t delay = 0;
    int32_t interval = 0;
    client.GetRepeat(&delay, &interval);
    EXPECT_EQ(delay, 4);
    EXPECT_EQ(interval, 1);
}

TEST_F(KeybdTest, LostKeyboardIsReacquiredAndClientsKeepTheirState) {
    ASSERT_EQ(VoKeybdServerCreate(), 1);
    VoKeybd client;
    VoKeybdServerUpdate();
    Hub().SetKey(m_Keyboard, DIK_RETURN, true);
    VoKeybdServerUpdate();
    ASSERT_TRUE(client.IsPressed(DIK_RETURN));

    Hub().LoseInput(m_Keyboard);
    Hub().SetKey(m_Keyboard, DIK_RETURN, false);
    // The update that finds the device lost fails and leaves clients untouched, so the release
    // made meanwhile is seen only by the next one.
    EXPECT_EQ(VoKeybdServerUpdate(), 0);
    EXPECT_TRUE(client.IsPressed(DIK_RETURN)) << "the edges of the last good frame stay";
    EXPECT_EQ(client.GetHoldCount(DIK_RETURN), 1);
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_TRUE(client.IsReleased(DIK_RETURN));

    // A keyboard that cannot be acquired is not read, and the update still succeeds.
    Hub().LoseInput(m_Keyboard);
    Hub().SetAcquireBlocked(m_Keyboard, true);
    Hub().SetKey(m_Keyboard, DIK_RETURN, true);
    // Success here does not mean that keys were read: the return key is down on the device, yet
    // the client reports it up.
    EXPECT_EQ(VoKeybdServerUpdate(), 1);
    EXPECT_FALSE(client.IsDown(DIK_RETURN));
}

TEST_F(KeybdTest, StartFailuresLeaveTheServerFailed) {
    struct Case {
        bool createFails;
        const char* message;
    };
    // Creating the server returns 1 in both cases; the failure shows in the updates, which keep
    // returning 0.
    for (const Case& c : {Case{true, "DirectInput8 Create Error."}, Case{false, "CreateDevice Error."}}) {
        m_Print.Clear();
        Hub().SetCreateResult(c.createFails ? E_FAIL : DI_OK);
        Hub().SetCreateDeviceFails(!c.createFails);
        ASSERT_EQ(VoKeybdServerCreate(), 1);
        {
            // The inner block ends the client before the server is destroyed.
            VoKeybd client;
            Hub().SetKey(m_Keyboard, DIK_A, true);
            EXPECT_EQ(VoKeybdServerUpdate(), 0);
            EXPECT_TRUE(Printed(c.message)) << c.message;
            EXPECT_EQ(VoKeybdServerUpdate(), 0);
            EXPECT_FALSE(client.IsDown(DIK_A));
            Hub().SetKey(m_Keyboard, DIK_A, false);
        }
        // Needed in each pass, since creation would return 0 while the old server exists.
        VoKeybdServerDestroy();
    }
}

}  // namespace
