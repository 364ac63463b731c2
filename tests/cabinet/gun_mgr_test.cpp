#include <gtest/gtest.h>

#include <cstring>

#include "app/mouse_input.h"
#include "cabinet/gun/game_random.h"
#include "cabinet/gun/gun_joystick.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "platform/dinput/input_hub.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/gun_rig.h"

using testsupport::FakeCabinetPlayers;
using testsupport::FakeModeView;
using testsupport::GunRig;

namespace {

const GunRecord& Record(uint8_t player, int32_t bank = 0) {
    return *GunMgr_GetRecord(player, bank);
}

struct AimCase {
    int16_t a;
    int16_t b;
    uint8_t x;
    uint8_t y;
};

TEST(GunMgrAim, JoystickAxisBytesMapThroughTheDefaultCalibration) {
    GunRig rig(true);
    // Defaults Xmin/Ymin 100, Xmax/Ymax 200: stored lo 55, hi 155 on both axes.
    const AimCase cases[] = {
        {55, 155, 255, 0}, {105, 105, 127, 127}, {0, 255, 255, 0}, {154, 56, 2, 252}, {80, 130, 191, 63},
    };
    for (const AimCase& c : cases) {
        rig.SetGun1Axes(c.a, c.b);
        rig.SetGun2Axes(c.b, c.a);
        GunMgr_Get()->Main();
        EXPECT_EQ(Record(0).ShotX, c.x) << c.a;
        EXPECT_EQ(Record(0).ShotY, c.y) << c.b;
        EXPECT_EQ(Record(1).ShotX, c.y) << c.b;
        EXPECT_EQ(Record(1).ShotY, c.x) << c.a;
    }
}

TEST(GunMgrAim, EachPlayerUsesHisOwnCalibrationFromTheSettingsFile) {
    GunRig rig(true,
               "[Player1Gun]\nXmin=0\nXmax=255\nYmin=55\nYmax=155\n"
               "[Player2Gun]\nXmin=120\nXmax=120\nYmin=200\nYmax=100\n");
    struct Case {
        int16_t a;
        int16_t b;
        uint8_t x1, y1;  // first player: X 0..255, Y lo 100 hi 200
        uint8_t x2, y2;  // second: an empty X range, a wrapped Y range (lo 155, hi 55)
    };
    const Case cases[] = {
        {0, 100, 255, 255, 128, 255},
        {255, 200, 0, 0, 128, 162},
        {128, 150, 127, 127, 128, 255},
    };
    for (const Case& c : cases) {
        rig.SetGun1Axes(c.a, c.b);
        rig.SetGun2Axes(c.a, c.b);
        GunMgr_Get()->Main();
        EXPECT_EQ(Record(0).ShotX, c.x1) << c.a;
        EXPECT_EQ(Record(0).ShotY, c.y1) << c.b;
        EXPECT_EQ(Record(1).ShotX, c.x2) << c.a;
        EXPECT_EQ(Record(1).ShotY, c.y2) << c.b;
    }
}

// Every calibration record and axis byte gives a defined result: the centre for an empty range,
// else the linear map truncated and wrapped to a byte.
TEST(GunMgrAim, CalibrationIsDefinedForEveryRecord) {
    for (int lo = 0; lo < 256; lo += 3) {
        for (int hi = 0; hi < 256; hi += 5) {
            for (int a = 0; a < 256; a += 7) {
                const uint8_t calibration[4] = {static_cast<uint8_t>(lo), static_cast<uint8_t>(hi),
                                                static_cast<uint8_t>(lo), static_cast<uint8_t>(hi)};
                uint8_t x = 0;
                uint8_t y = 0;
                GunCalib_Apply(static_cast<uint8_t>(a), static_cast<uint8_t>(a), calibration, &x, &y);
                const uint8_t range = static_cast<uint8_t>(hi - lo);
                int expected = 128;
                if (range != 0) {
                    const int clamped = a < lo ? lo : (a > hi ? hi : a);
                    const float scaled = 255.0f - (255.0f / static_cast<float>(range)) * static_cast<float>(clamped - lo);
                    expected = static_cast<int>(scaled) & 0xFF;
                }
                ASSERT_EQ(x, expected) << lo << " " << hi << " " << a;
                ASSERT_EQ(y, x);
            }
        }
    }
}

TEST(GunMgrButtons, JoystickSlotsFillEachPlayersButtonsAndBothPlayersLevers) {
    GunRig rig(true);
    struct Case {
        int button;  // device button
        int32_t GunRecord::*field;
        bool first;
        bool second;
    };
    const Case cases[] = {
        {2, &GunRecord::ShotOn, true, false},   {3, &GunRecord::ShotOn, false, true},
        {0, &GunRecord::StartOn, true, false},  {1, &GunRecord::StartOn, false, true},
        {5, &GunRecord::Lever1On, true, true},  {4, &GunRecord::Lever2On, true, true},
    };
    for (const Case& c : cases) {
        dinput::Hub().SetButton(rig.JoystickId(), c.button, true);
        rig.Frame();
        EXPECT_EQ(Record(0).*c.field != 0, c.first) << c.button;
        EXPECT_EQ(Record(1).*c.field != 0, c.second) << c.button;
        EXPECT_EQ(Record(0).ReloadOn + Record(0).SWOn + Record(0).Swing, 0);
        dinput::Hub().SetButton(rig.JoystickId(), c.button, false);
        rig.Frame();
    }
    EXPECT_EQ(Record(0).source, GUN_SOURCE_JOYSTICK);
    EXPECT_EQ(Record(1).source, GUN_SOURCE_JOYSTICK);
}

TEST(GunMgrButtons, APressLastsOneFrameAndOnlyTheGameModeFeedsTheStatistics) {
    for (int32_t mode : {1, 6}) {
        GunRig rig(true);
        FakeModeView modes(mode);
        const uint32_t id = rig.JoystickId();
        const bool held[] = {true, true, false, false, true, false};
        const int pressed[] = {1, 0, 0, 0, 1, 0};
        for (size_t frame = 0; frame < sizeof(held); ++frame) {
            dinput::Hub().SetButton(id, 2, held[frame]);
            rig.Frame();
            EXPECT_EQ(GunMgr_IsShotPressed(0, 0), pressed[frame]) << frame;
            EXPECT_EQ(GunMgr_IsShotOn(0, 0, 0), held[frame] ? 1 : 0) << frame;
        }
        const SysDataStatistics* statistics = SysData_GetStatistics();
        EXPECT_EQ(statistics->triggerPresses[0], mode == 6 ? 2 : 0) << mode;
        EXPECT_EQ(statistics->triggerPresses[1], 0);
    }
}

TEST(GunMgrMouse, TheMouseIsTheFirstPlayersGunAndTheSecondHasNone) {
    GunRig rig(false);  // 1920 x 1080
    FakeCabinetPlayers players;
    EXPECT_EQ(Record(0).source, GUN_SOURCE_MOUSE);
    EXPECT_EQ(Record(1).source, GUN_SOURCE_NONE);
    struct Case {
        float x, y;
        uint8_t held, pressed;
        uint8_t shotX, shotY;
    };
    const Case cases[] = {
        {1919.0f, 1079.0f, 0x1, 0x1, 255, 255},
        {0.0f, 0.0f, 0x2, 0x2, 0, 0},
        {960.0f, 540.0f, 0x4, 0x0, 127, 127},
        {480.0f, 270.0f, 0x5, 0x4, 63, 63},
    };
    for (const Case& c : cases) {
        g_MouseInput.position = {c.x, c.y, 0.0f};
        g_MouseInput.held = c.held;
        g_MouseInput.pressed = c.pressed;
        rig.Frame();
        const GunRecord& first = Record(0);
        EXPECT_EQ(first.ShotX, c.shotX) << c.x;
        EXPECT_EQ(first.ShotY, c.shotY) << c.y;
        EXPECT_EQ(first.ShotOn, (c.held & 1) != 0);
        EXPECT_EQ(first.SWOn, (c.held & 1) != 0);
        EXPECT_EQ(first.ShotPress, (c.pressed & 1) != 0);
        EXPECT_EQ(first.ReloadOn, (c.held & 2) != 0);
        EXPECT_EQ(first.ReloadPress, (c.pressed & 2) != 0);
        EXPECT_EQ(first.StartOn, (c.held & 4) != 0);
        EXPECT_EQ(first.StartPress, (c.pressed & 4) != 0);
        EXPECT_EQ(first.Lever1On + first.Lever2On, 0);
        const GunRecord& second = Record(1);
        EXPECT_EQ(second.ShotOn + second.ReloadOn + second.StartOn + second.ShotX + second.ShotY, 0);
    }
    // Pixels of the display mode, and the auto trigger only when asked for.
    float x = 0.0f;
    float y = 0.0f;
    GunMgr_GetShotPosition(&x, &y, 0, 0);
    EXPECT_FLOAT_EQ(x, 63.0f / 255.0f * 1920.0f);
    EXPECT_FLOAT_EQ(y, 63.0f / 255.0f * 1080.0f);
    g_MouseInput.held = 0;
    rig.Frame();
    players.autoTriggerPlayer = 0;
    EXPECT_EQ(GunMgr_IsShotOn(0, 0, 0), 0);
    EXPECT_EQ(GunMgr_IsShotOn(0, 0, 1), 1);
    EXPECT_EQ(GunMgr_IsShotOn(1, 0, 1), 0);
    // An aim override keeps the set bytes against the mouse until it is cleared.
    GunMgr_SetAimBytes(10, 20, 0);
    rig.Frame();
    EXPECT_EQ(Record(0).ShotX, 10);
    EXPECT_EQ(Record(0).ShotY, 20);
    GunMgr_ClearAimOverride();
    rig.Frame();
    EXPECT_EQ(Record(0).ShotX, 63);
}

TEST(GunMgrRecords, ClearKeepsTheSourceAndTheTwoPressEdges) {
    GunRecord record;
    std::memset(&record, 0x5A, sizeof(record));
    record.source = GUN_SOURCE_JOYSTICK;
    record.ShotPress = 1;
    record.ReloadPress = 1;
    GunRecord_Clear(&record);
    GunRecord expected{};
    expected.source = GUN_SOURCE_JOYSTICK;
    expected.ShotPress = 1;
    expected.ReloadPress = 1;
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
}

TEST(GunMgrRecords, TheFrameCounterWrapsAndResetClearsBothBanks) {
    GunRig rig(false);
    g_GunFrameCounter = GUN_FRAME_COUNTER_LIMIT - 1;
    rig.Frame();
    EXPECT_EQ(g_GunFrameCounter, GUN_FRAME_COUNTER_LIMIT);
    rig.Frame();
    EXPECT_EQ(g_GunFrameCounter, 0);
    g_MouseInput.held = 0x4;
    rig.Frame();
    EXPECT_EQ(GunMgr_IsStartOn(0, 1), 1);
    GunMgr_ResetPlayer(0);
    EXPECT_EQ(GunMgr_IsStartOn(0, 0), 0);
    EXPECT_EQ(GunMgr_IsStartOn(0, 1), 0);
    EXPECT_EQ(Record(0, 1).source, GUN_SOURCE_MOUSE);
}

TEST(GunMgrRecords, WithoutTheManagerEveryAccessorAnswersZero) {
    ASSERT_EQ(GunMgr_Get(), nullptr);
    float x = 5.0f;
    float y = 5.0f;
    GunMgr_GetShotPosition(&x, &y, 0, 0);
    EXPECT_EQ(x + y, 0.0f);
    uint8_t bx = 5;
    uint8_t by = 5;
    GunMgr_GetShotBytes(&bx, &by, 1, 1);
    EXPECT_EQ(bx + by, 0);
    EXPECT_EQ(GunMgr_IsShotOn(0, 0, 1), 0);
    EXPECT_EQ(GunMgr_IsLever2Pressed(0, 0), 0);
    EXPECT_EQ(GunMgr_GetSwingRate(0, 0), 0.0f);
    EXPECT_EQ(GunMgr_GetDemoMode(), -1);
    EXPECT_EQ(GunMgr_GetDemoId(), -1);
    EXPECT_EQ(GunMgr_GetRecord(0, 0), nullptr);
}

TEST(GameHelpers, MoveTowardAndAngleDiff) {
    struct Move {
        float value, target, step, result;
    };
    const Move moves[] = {{0, 10, 3, 3}, {10, 0, 3, 7}, {9, 10, 3, 10}, {5, 5, 0, 5}, {-2, 0, 5, 0}};
    for (const Move& m : moves) EXPECT_FLOAT_EQ(MoveToward(m.value, m.target, m.step), m.result) << m.value;
    EXPECT_FLOAT_EQ(MoveToward(-4.0f, 1.5f), -2.5f);
    struct Angle {
        int32_t a, b;
        int16_t diff;
    };
    const Angle angles[] = {{100, 50, 50}, {50, 100, -50}, {10, 65530, 16}, {65530, 10, -16}, {0, 32768, -32768}};
    for (const Angle& a : angles) EXPECT_EQ(AngleDiff16(a.a, a.b), a.diff) << a.a << " " << a.b;
}

TEST(GameHelpers, TheGameGeneratorsReplayFromASeedApartFromTheSceneOnes) {
    GameSetIntSeed(0x1234, 0x5678);
    const uint64_t previous = GameSetFloatSeed(9, 0);
    int32_t ints[4];
    for (int32_t& value : ints) value = GameRandInt(1000);
    // Back to the seed: the previous state is the one the draws left.
    EXPECT_NE(GameSetIntSeed(0x1234, 0x5678), 0x0000567800001234ull);
    for (int32_t value : ints) EXPECT_EQ(GameRandInt(1000), value);
    // The same step as the scene layer's integer generator, on a state of its own.
    KaMathSetIntSeed(0x1234, 0x5678);
    GameSetIntSeed(0x1234, 0x5678);
    KaMathRandInt(7);
    for (int32_t value : ints) EXPECT_EQ(GameRandInt(1000), value);
    EXPECT_EQ(GameSetFloatSeed(static_cast<uint32_t>(previous), static_cast<uint32_t>(previous >> 32)), 9u);
    GameSetFloatSeed(0xFFFFFFFFu, 0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const float value = GameRandFloat(3.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 3.0f);
    }
    EXPECT_EQ(GameRandInt(0), 0);
}

}  // namespace
