// The aim reticle over the slot recorder and a gun manager whose records the tests write.
#include "ui/shootpoint/ui_shoot_point.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "ui/ui_fixture.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_entries.h"

using namespace uitest;

namespace {

class ShootPointTest : public UiWithManagerTest {
protected:
    // The base SetUp comes first because it provides m_Root, which GunMgr_Create takes. The script
    // globals are in place before a test creates a reticle, so its timings come from these values.
    void SetUp() override {
        UiWithManagerTest::SetUp();
        ASSERT_TRUE(ScriptMgr_Init());
        SetScriptGlobalNumber("GATLING_SHOOTPOINT_INTERVAL", 10.0);
        SetScriptGlobalNumber("GATLING_SHOOTPOINT_EXPAND_SPEED", 3.0);
        SetScriptGlobalNumber("GATLING_SHOOTPOINT_NARROW_SPEED", 2.0);
        // In seconds: half a second at 60 frames per second gives the 30 frames that GetIdleLeft
        // reports.
        SetScriptGlobalNumber("SHOOTPOINT_IDLE_INTERVAL_TIME", 0.5);
        SetScriptGlobalNumber("SHOOTPOINT_FLASH_TIME", 4.0);
        GunMgr_Create(m_Root);
        ASSERT_NE(GunMgr_Get(), nullptr);
    }
    // Tears down in the opposite order to SetUp: the UI manager with its reticles goes before the
    // gun manager whose records they read. GameSpeed is a global that the idle test lowers, so it
    // is put back for the tests that follow.
    void TearDown() override {
        DestroyManager();
        delete GunMgr_Get();
        GameSpeed = 1.0f;
        ScriptMgr_Release();
        UiWithManagerTest::TearDown();
    }
    static float DisplayWidth() {
        uint32_t width = 0, height = 0;
        App_GetDisplayModeSize(&width, &height);
        return static_cast<float>(width);
    }
    static float DisplayHeight() {
        uint32_t width = 0, height = 0;
        App_GetDisplayModeSize(&width, &height);
        return static_cast<float>(height);
    }
    // Gives a writable reference, so a test sets the raw aim (ShotX and ShotY on a 0-255 scale)
    // and the trigger (ShotOn) directly in the manager's record.
    GunRecord& Gun(int32_t player) { return GunMgr_Get()->m_Records[0][player]; }
    UIShootPoint* Create(int32_t player = 0) {
        EXPECT_EQ(UIMgr_CreateShootPoint(player), 1);
        return m_Mgr->GetShootPoint(player);
    }
    // Whether the slot was shown in each of `count` frames.
    std::string Visibility(int32_t slot, int32_t count) {
        std::string seen;
        for (int32_t i = 0; i < count; ++i) {
            Frame();
            // Read after the frame has run, so the first character is the state one frame after
            // the call, not the state at the call.
            seen += m_Slots.Slot(slot).hidden ? '-' : 'S';
        }
        return seen;
    }
};

TEST_F(ShootPointTest, TheReticleFollowsTheAimPointAfterItsStartDelay) {
    Gun(0).ShotX = 51;
    Gun(0).ShotY = 102;
    UIShootPoint* reticle = Create();
    ASSERT_NE(reticle, nullptr);
    EXPECT_EQ(reticle->GetType(), 4);
    EXPECT_EQ(reticle->GetMainSlot(), 181);
    EXPECT_FLOAT_EQ(m_Slots.Slot(181).end, 17.0f);
    // Two hidden frames are the start delay; the position checks below rely on the third frame
    // having placed the slot.
    EXPECT_EQ(Visibility(181, 3), "--S");
    const RecordedSlot& slot = m_Slots.Slot(181);
    // 51 of 255 is a fifth of the display's width and 102 of 255 is two fifths of its height.
    EXPECT_FLOAT_EQ(slot.position[0], 51.0f / 255.0f * DisplayWidth());
    EXPECT_FLOAT_EQ(slot.position[1], 102.0f / 255.0f * DisplayHeight());
    EXPECT_FLOAT_EQ(slot.scale[0], 0.8f);
    // Preset to -1 so that the zeros expected in the last two elements prove that the call wrote
    // them.
    float record[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    ASSERT_EQ(UIMgr_GetShootPointPos(record, 0), 1);
    EXPECT_FLOAT_EQ(record[0], slot.position[0]);
    EXPECT_FLOAT_EQ(record[1], slot.position[1]);
    EXPECT_EQ(record[2], 0.0f);
    EXPECT_EQ(record[3], 0.0f);

    UIMgr_SetShootPointScale(0, 1.25f);
    Frame();
    EXPECT_FLOAT_EQ(m_Slots.Slot(181).scale[1], 1.25f);
}

TEST_F(ShootPointTest, DrawingNeedsTheDisplayFlagAndAPlayingPlayer) {
    Create(1);
    // The start delay has to be over first, or a hidden slot below could not be put down to the
    // flag or to the player.
    EXPECT_EQ(Visibility(188, 3), "--S");
    UIMgr_DisableDisp(1);
    EXPECT_EQ(Visibility(188, 2), "--");
    UIMgr_EnableDisp(1);
    m_Players.side = 0;  // only the first player plays
    EXPECT_EQ(Visibility(188, 2), "--");
    m_Players.side = 2;
    // Shown in the very next frame: the two-frame start delay is not run again when the player
    // returns.
    EXPECT_EQ(Visibility(188, 1), "S");
}

TEST_F(ShootPointTest, GatlingExpandsEveryIntervalWhileHeldAndNarrowsOnRelease) {
    UIShootPoint* reticle = Create();
    // Changing from the initial type 4 to type 0 gives up slot 181 and takes 176, and the fake
    // players log the icon call for it.
    ASSERT_EQ(UIMgr_SetShootPointType(0, 0), 1);
    EXPECT_EQ(reticle->GetMainSlot(), 176);
    EXPECT_FALSE(m_Slots.Slot(181).used);
    EXPECT_FLOAT_EQ(m_Slots.Slot(176).end, 15.0f);
    EXPECT_EQ(m_Players.log.back(), "icon 0 0");
    Gun(0).ShotOn = 1;
    std::vector<int32_t> expanded;
    for (int32_t frame = 1; frame <= 30; ++frame) {
        // Cleared before each frame, so the size check proves exactly one playto per frame: to 75
        // when the countdown runs out with the trigger held, otherwise back towards 15.
        m_Slots.ClearLog();
        Frame();
        const std::vector<std::string> calls = m_Slots.Calls("playto 176");
        ASSERT_EQ(calls.size(), 1u) << frame;
        if (calls[0] == "playto 176 75") {
            expanded.push_back(frame);
            EXPECT_FLOAT_EQ(m_Slots.Slot(176).speed, 3.0f);
        } else {
            EXPECT_EQ(calls[0], "playto 176 15") << frame;
            EXPECT_FLOAT_EQ(m_Slots.Slot(176).speed, 2.0f) << frame;
        }
    }
    EXPECT_EQ(expanded, (std::vector<int32_t>{10, 20, 30}));
    Gun(0).ShotOn = 0;
    // Frame 40 would be the next expansion after 10, 20 and 30. These nine frames lead up to it,
    // and the log is then cleared to see that one alone.
    Frames(9);
    m_Slots.ClearLog();
    Frame();  // the countdown is 0 again, but the trigger is up
    EXPECT_EQ(m_Slots.Calls("playto 176"), (std::vector<std::string>{"playto 176 15"}));
    EXPECT_FLOAT_EQ(m_Slots.Slot(176).speed, 2.0f);
}

TEST_F(ShootPointTest, TheIdleAnimationWaitsOnTheGameSpeedDelta) {
    UIShootPoint* reticle = Create();
    EXPECT_FLOAT_EQ(reticle->GetIdleLeft(), 30.0f);
    // The range 17 to 66 marks the idle animation; at rest the slot stays on 17 to 17.
    auto idleStart = [&] { return m_Slots.Slot(181).start == 17.0f && m_Slots.Slot(181).end == 66.0f; };
    // Thirty frames use up the wait at one per frame, and the animation starts in the one after.
    EXPECT_EQ(FramesUntil(idleStart), 31);
    EXPECT_FLOAT_EQ(reticle->GetIdleLeft(), 30.0f);
    GameSpeed = 0.5f;
    // Puts the slot back on its resting range; otherwise idleStart would still hold from the first
    // run. At half speed each frame takes 0.5 off the wait, so 30 / 0.5 + 1 = 61 frames.
    m_Slots.PlayFrames(181, 17.0f, 17.0f);
    EXPECT_EQ(FramesUntil(idleStart), 61);
    // A negative time restores the script's 30 frames, while 4 is taken as it is, in frames.
    UIMgr_SetShootPointTimer(0, -1.0f);
    EXPECT_FLOAT_EQ(reticle->GetIdleLeft(), 30.0f);
    UIMgr_SetShootPointTimer(0, 4.0f);
    EXPECT_FLOAT_EQ(reticle->GetIdleLeft(), 4.0f);
}

TEST_F(ShootPointTest, TheAlternateLookIsRefusedInGameStates23And24) {
    UIShootPoint* reticle = Create();
    UIMgr_SetShootPointType(0, 6);
    EXPECT_EQ(reticle->GetMainSlot(), 180);
    // Asking for 1 is stored as state 2, and type 6 trades slot 180 for 181 while the alternate
    // look lasts.
    UIMgr_SetShootPointState(0, 1);
    EXPECT_EQ(reticle->GetState(), 2);
    EXPECT_EQ(reticle->GetMainSlot(), 181);
    EXPECT_FALSE(m_Slots.Slot(180).used);
    // No gatling or idle steps in the alternate look.
    const std::vector<std::string> before = m_Slots.Calls("play");
    // Forty frames are more than the idle wait of 30, so an idle start would show up as a new play
    // call.
    Frames(40);
    EXPECT_EQ(m_Slots.Calls("play"), before);
    UIMgr_SetShootPointState(0, 0);
    EXPECT_EQ(reticle->GetMainSlot(), 180);
    EXPECT_FLOAT_EQ(m_Slots.Slot(180).start, 17.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(180).end, 17.0f);
    // A refused request leaves both the state and the slot as they were.
    for (int32_t state : {23, 24}) {
        m_Game.state = state;
        UIMgr_SetShootPointState(0, 1);
        EXPECT_EQ(reticle->GetState(), 0) << state;
        EXPECT_EQ(reticle->GetMainSlot(), 180) << state;
    }

    m_Game.state = 0;
    // Hold mode is read when the reticle is created: the second player's one starts in state 2
    // with no call to set it. The game state was put back to 0 first so that the refusal above
    // plays no part.
    m_Players.holdMode = 1;
    UIShootPoint* held = Create(1);
    EXPECT_EQ(held->GetState(), 2);
    EXPECT_EQ(held->GetMainSlot(), 188);
    EXPECT_FLOAT_EQ(m_Slots.Slot(188).end, 0.0f);
}

TEST_F(ShootPointTest, TypeChangesReleaseTheirSlotsAndTheScopeSwitchesFlag10) {
    UIShootPoint* reticle = Create();
    // Display flag 10 is off while type 5 is current and comes back on with the change to type 8.
    UIMgr_SetShootPointType(0, 5);
    EXPECT_EQ(reticle->GetMainSlot(), 140);
    EXPECT_TRUE(m_Slots.Slot(140).used);
    EXPECT_EQ(UIMgr_IsDispEnabled(10), 0);
    UIMgr_SetShootPointFrame(0, 7.0f);
    m_Slots.ClearLog();
    // Three frames but a single call: a frame number that was set is passed to the slot once, not
    // again on each draw.
    Frames(3);
    EXPECT_EQ(m_Slots.Calls("frame 140"), (std::vector<std::string>{"frame 140 7"}));
    UIMgr_SetShootPointType(0, 8);
    EXPECT_FALSE(m_Slots.Slot(140).used);
    EXPECT_NE(UIMgr_IsDispEnabled(10), 0);
    EXPECT_EQ(reticle->GetMainSlot(), 177);
    UIMgr_SetShootPointType(0, 7);
    EXPECT_FALSE(m_Slots.Slot(177).used);
    EXPECT_FLOAT_EQ(m_Slots.Slot(179).end, 20.0f);

    // Types 2 and 3 have no slot: nothing is created, placed or released for them.
    for (int32_t type : {2, 3}) {
        UIMgr_SetShootPointType(0, type);
        EXPECT_EQ(reticle->GetType(), type);
        EXPECT_EQ(reticle->GetMainSlot(), 0);
        EXPECT_TRUE(m_Slots.UsedSlots().empty()) << type;
        // A drawn frame checks that a main slot of 0 is skipped and not used as a slot number.
        Frame();
        EXPECT_TRUE(m_Slots.UsedSlots().empty()) << type;
    }
    // Types outside 0-8 and the current type are ignored.
    const size_t calls = m_Players.log.size();
    // 3 is the current type, left by the loop above. The unchanged log size shows that an ignored
    // request makes no icon call either.
    for (int32_t type : {9, -1, 3}) UIMgr_SetShootPointType(0, type);
    EXPECT_EQ(reticle->GetType(), 3);
    EXPECT_EQ(m_Players.log.size(), calls);
}

TEST_F(ShootPointTest, TheMissileTypeDrawsItsSubCursorAndLockOnMarkers) {
    Gun(0).ShotX = 100;
    Gun(0).ShotY = 50;
    UIShootPoint* reticle = Create();
    // Run before the type change so that the reticle already has the aim point (100, 50), where
    // the markers are then placed.
    Frame();
    UIMgr_SetShootPointType(0, 1);
    EXPECT_EQ(reticle->GetMainSlot(), 178);
    EXPECT_TRUE(m_Slots.Slot(178).paused);
    for (int32_t slot = 165; slot <= 169; ++slot) {
        EXPECT_TRUE(m_Slots.Slot(slot).used) << slot;
        EXPECT_TRUE(m_Slots.Slot(slot).paused) << slot;
    }
    // The calls with 1, 0 reach slot 165 and those with 2, 0 reach slot 168. The values are stored
    // and show on the slots after the frames below.
    UIMgr_SetSubCursorPos(1, 0, 300.0f, 200.0f);
    UIMgr_SetSubCursorScale(1, 0, 0.5f);
    UIMgr_SetSubCursorFrame(1, 0, 3.0f);
    UIMgr_SetLockOnScale(2, 0, 0.7f);
    UIMgr_SetLockOnFrame(2, 0, 9.0f);
    UIMgr_SetShootPointFrame(0, 4.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(m_Slots.Slot(165).position[0], 300.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(165).scale[0], 0.5f);
    // The scale applies to the plane of the screen; the third component stays 1.
    EXPECT_FLOAT_EQ(m_Slots.Slot(165).scale[2], 1.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(165).frame, 3.0f);
    // Markers not moved since the type change sit at the aim point of that moment.
    EXPECT_FLOAT_EQ(m_Slots.Slot(166).position[0], 100.0f / 255.0f * DisplayWidth());
    EXPECT_FLOAT_EQ(m_Slots.Slot(168).scale[0], 0.7f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(168).frame, 9.0f);
    EXPECT_FLOAT_EQ(m_Slots.Slot(178).frame, 4.0f);

    // The alternate look only hides the markers, so they keep their slots and can be shown again
    // at once.
    UIMgr_SetShootPointState(0, 1);
    EXPECT_TRUE(m_Slots.Slot(165).hidden);
    EXPECT_TRUE(m_Slots.Slot(169).hidden);
    UIMgr_SetShootPointState(0, 0);
    EXPECT_FALSE(m_Slots.Slot(165).hidden);

    UIMgr_SetShootPointType(0, 4);
    for (int32_t slot = 165; slot <= 169; ++slot) EXPECT_FALSE(m_Slots.Slot(slot).used) << slot;
    // The missile type is taken once more so that destroying the reticle has marker slots to
    // release as well as the main one.
    UIMgr_SetShootPointType(0, 1);
    UIMgr_DestroyShootPoint(0);
    EXPECT_TRUE(m_Slots.UsedSlots().empty());
}

TEST_F(ShootPointTest, TheWarningBlinksFiveOnFourOffButNotInTheAlternateLook) {
    Create();
    // Gets past the start delay, so the hidden frames below come from the blink alone.
    Frames(3);
    UIMgr_SetShootPointFlag(0, 1);
    // One shown frame comes first, then the nine-frame cycle: four hidden, from
    // SHOOTPOINT_FLASH_TIME, and five shown.
    EXPECT_EQ(Visibility(181, 19), "S----SSSSS----SSSSS");
    UIMgr_SetShootPointState(0, 1);
    // Ten frames are longer than the nine-frame cycle, so a blink still at work would leave a gap
    // at some point.
    EXPECT_EQ(Visibility(181, 10), "SSSSSSSSSS");
    // A type change ends the warning.
    UIMgr_SetShootPointState(0, 0);
    UIMgr_SetShootPointType(0, 6);
    EXPECT_EQ(Visibility(180, 10), "SSSSSSSSSS");
}

}  // namespace
