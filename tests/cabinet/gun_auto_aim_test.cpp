#include <gtest/gtest.h>

#include <vector>

#include "app/frame_timer.h"
#include "app/mouse_input.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/timer/vo_timer.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/article_mgr_services.h"
#include "platform/win32/perf_counter.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/gun_rig.h"
#include "ui/ui_mgr_services.h"
#include "vfx/special_item_services.h"

using testsupport::FakeAutoPlayGame;
using testsupport::FakeCabinetPlayers;
using testsupport::GunRig;

namespace {

// World points project onto a 640 x 480 screen unchanged; a point with z <= 0 is behind the camera.
bool ProjectFlat(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width, int32_t* height) {
    if (slot != 9) return false;
    *width = 640;
    *height = 480;
    *screen = world;
    return world.z > 0.0f && world.x >= 0.0f && world.x < 640.0f && world.y >= 0.0f && world.y < 480.0f;
}

struct AimSources {
    std::vector<D3DXVECTOR4> special, ui, articles;
};
AimSources& Sources() {
    static AimSources sources;
    return sources;
}
void Append(std::vector<D3DXVECTOR4>* list, const std::vector<D3DXVECTOR4>& points) {
    list->insert(list->end(), points.begin(), points.end());
}

class AutoAimTest : public testing::Test {
protected:
    void SetUp() override {
        Sources() = AimSources{};
        CameraTable_SetProjector(ProjectFlat);
        SpecialItem_SetAimPointCollector([](std::vector<D3DXVECTOR4>* l) { Append(l, Sources().special); });
        UIMgr_SetAimPointCollector([](std::vector<D3DXVECTOR4>* l) { Append(l, Sources().ui); });
        ArticleMgr_SetAimPointCollector([](std::vector<D3DXVECTOR4>* l) { Append(l, Sources().articles); });
        ASSERT_TRUE(ScriptMgr_Init());
        g_CPauseMgr.Init();
        ASSERT_EQ(VoTimerInit(1), 1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        win32::SetPerformanceCounterOverride(0);
        VoTimerInit(1);
    }
    void TearDown() override {
        win32::SetPerformanceCounterOverride(std::nullopt);
        FrameTimer_Term();
        ScriptMgr_Release();
        CameraTable_SetProjector(nullptr);
        SpecialItem_SetAimPointCollector(nullptr);
        UIMgr_SetAimPointCollector(nullptr);
        ArticleMgr_SetAimPointCollector(nullptr);
    }
    static void Tuning(const char* prefix, int32_t speed, int32_t cycle, int32_t accuracy, int32_t offset) {
        const std::string p = prefix;
        SetScriptGlobalInt((p + "_MOVE_SPEED").c_str(), speed);
        SetScriptGlobalInt((p + "_MOVE_CYCLE").c_str(), cycle);
        SetScriptGlobalInt((p + "_MOVE_ACCURACY").c_str(), accuracy);
        SetScriptGlobalInt((p + "_OFFSET_MAX").c_str(), offset);
    }
    const GunRecord& First() const { return *GunMgr_GetRecord(0, 0); }
    const GunRecord& Second() const { return *GunMgr_GetRecord(1, 0); }

    GunRig m_Rig{false};  // 1920 x 1080, the mouse for the first player
    FakeAutoPlayGame m_Game;
    FakeCabinetPlayers m_Players;
};

TEST_F(AutoAimTest, TheChaserFollowsTheVisibleTargetOneRefreshLate) {
    m_Game.types[0] = 1;
    // Speed 192 px on a 1920-wide display: 25.5 gun units a frame; full accuracy, no jitter.
    Tuning("AUTOPLAY_NORMAL", 192, 100, 100, 0);
    Sources().special = {{100, 100, -1, 1}};  // behind the camera: not counted
    Sources().ui = {{320, 240, 5, 1}};         // gun (128, 128)
    const uint8_t expectedX[] = {64, 90, 115, 128, 128};
    for (uint8_t x : expectedX) {
        m_Rig.Frame();
        EXPECT_EQ(First().ShotX, x);
        EXPECT_EQ(First().ShotY, 128);
    }
    EXPECT_EQ(GunMgr_Get()->m_AutoAim[0].ringCounter, 1);
    EXPECT_FLOAT_EQ(GunMgr_Get()->m_AutoAim[0].cycleTimer, 96.0f);
}

TEST_F(AutoAimTest, WithoutAVisibleTargetTheChaserHeadsForTheCentreAndTheMarksmanAimsThere) {
    m_Game.types[0] = 1;
    m_Game.types[1] = 2;
    Tuning("AUTOPLAY_NORMAL", 1920, 100, 100, 0);  // 255 units a frame: there in one step
    Sources().ui = {{700, 10, 1, 1}};              // off screen
    m_Rig.Frame();
    EXPECT_EQ(First().ShotX, 64);  // the goal is still the start point
    EXPECT_EQ(Second().ShotX, 128);
    EXPECT_EQ(Second().ShotY, 128);
    m_Rig.Frame();
    EXPECT_EQ(First().ShotX, 128);
    EXPECT_EQ(First().ShotY, 128);
}

TEST_F(AutoAimTest, TheMarksmanTakesTheVisibleTargetsInListOrderEveryFiveFrames) {
    m_Game.types[1] = 2;
    // Gun (32, 64), a hidden one and gun (200, 106.67).
    Sources().articles = {{80, 120, 1, 1}, {0, 0, -3, 1}, {500, 200, 1, 1}};
    struct Frame {
        int32_t counter;  // the frame counter this frame
        uint8_t x, y;
    };
    const Frame frames[] = {{1, 32, 64}, {4, 32, 64}, {5, 200, 106}, {9, 200, 106}, {10, 32, 64}};
    for (const Frame& f : frames) {
        g_GunFrameCounter = f.counter - 1;
        m_Rig.Frame();
        EXPECT_EQ(Second().ShotX, f.x) << f.counter;
        EXPECT_EQ(Second().ShotY, f.y) << f.counter;
    }
}

TEST_F(AutoAimTest, CustomPlayersReadTheirOwnKeys) {
    m_Game.types[0] = 3;
    m_Game.types[1] = 3;
    Tuning("AUTOPLAY_NORMAL", 0, 100, 100, 0);
    Tuning("AUTOPLAY_1P_CUSTOM", 192, 100, 100, 0);
    Tuning("AUTOPLAY_2P_CUSTOM", 384, 100, 100, 0);
    Sources().articles = {{0, 240, 1, 1}};  // gun (0, 128)
    m_Rig.Frame();
    m_Rig.Frame();
    EXPECT_EQ(First().ShotX, 64 - 25);   // 38.5 + 0.5
    EXPECT_EQ(Second().ShotX, 192 - 51);
}

TEST_F(AutoAimTest, AutoPlayForTheSecondPlayerLeavesTheFirstPlayersInputAndAPauseLeavesBoth) {
    m_Game.types[1] = 2;
    g_MouseInput.position = {960.0f, 540.0f, 0.0f};
    g_MouseInput.held = 0x1;
    m_Rig.Frame();
    EXPECT_EQ(First().ShotX, 127);
    EXPECT_EQ(First().ShotOn, 1);
    EXPECT_EQ(First().StartOn, 0);
    EXPECT_EQ(Second().StartOn, 1);  // the simulated gunner always holds start
    g_CPauseMgr.SetLevel(1);
    m_Rig.Frame();
    EXPECT_EQ(Second().StartOn, 0);
    EXPECT_EQ(Second().ShotX, 128);  // the aim bytes stay as they were
}

// The buttons' chances are seeded once a call from timer channel 1 and then drawn one after the
// other, so a press drawn after its "on" comes too: the levers and the reload are pressed.
TEST_F(AutoAimTest, ButtonChancesAreDrawnInTurnFromOneSeedOfTimerChannelOne) {
    m_Game.types[0] = 2;
    int32_t presses[4] = {};  // shot, reload, lever 1, lever 2
    for (int64_t ticks = 1; ticks < 40000000; ticks += 97531) {
        win32::SetPerformanceCounterOverride(ticks);
        KaMathSetFloatSeed(static_cast<uint32_t>(ticks), 0);
        const auto chance = [](float p) { return p >= KaMathRandFloat(1.0f); };
        const bool shot = chance(0.8f);
        const bool shotPress = shot && chance(0.2f);
        const bool sw = shot && chance(0.05f);
        const bool reload = !shot && chance(0.1f);
        const bool reloadPress = reload && chance(0.5f);
        const bool lever = !chance(0.2f);
        const bool first = lever && chance(0.5f);
        const bool press = lever && chance(0.2f);
        KaMathSetFloatSeed(0, 0);  // an unrelated state: the manager must seed
        m_Rig.Frame();
        const GunRecord& record = First();
        EXPECT_EQ(record.ShotOn, shot) << ticks;
        EXPECT_EQ(record.ShotPress, shotPress) << ticks;
        EXPECT_EQ(record.SWOn, sw) << ticks;
        EXPECT_EQ(record.ReloadOn, reload) << ticks;
        EXPECT_EQ(record.ReloadPress, reloadPress) << ticks;
        EXPECT_EQ(record.Lever1On, first) << ticks;
        EXPECT_EQ(record.Lever2On, lever && !first) << ticks;
        EXPECT_EQ(record.Lever1Press, first && press) << ticks;
        EXPECT_EQ(record.Lever2Press, lever && !first && press) << ticks;
        EXPECT_EQ(record.StartOn + record.StartPress, 2);
        presses[0] += record.ShotPress;
        presses[1] += record.ReloadPress;
        presses[2] += record.Lever1Press;
        presses[3] += record.Lever2Press;
    }
    for (int32_t count : presses) EXPECT_GT(count, 0) << "every press comes now and then";
}

TEST_F(AutoAimTest, StageSelectAimsAtRandomFromTimerChannelOne) {
    m_Game.types[0] = 1;
    m_Players.stageSelect = 1;
    const int64_t ticks = 0x123456789LL;
    win32::SetPerformanceCounterOverride(ticks);
    KaMathSetIntSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
    const int32_t x = KaMathRandInt(256);
    const int32_t y = KaMathRandInt(256);
    KaMathSetIntSeed(7, 7);
    m_Rig.Frame();
    EXPECT_EQ(First().ShotX, x);
    EXPECT_EQ(First().ShotY, y);
    EXPECT_EQ(First().StartOn, 1);
}

// The simulated start press on the stage select would enter a player who is not auto-played.
TEST_F(AutoAimTest, OnTheStageSelectOnlyAutoPlayedPlayersGetSimulatedInput) {
    m_Players.stageSelect = 1;
    for (int32_t autoPlayed = 0; autoPlayed < 2; ++autoPlayed) {
        m_Game.types[0] = m_Game.types[1] = 0;
        m_Game.types[autoPlayed] = 1;
        m_Rig.Frame();
        const GunRecord& played = autoPlayed == 0 ? First() : Second();
        const GunRecord& other = autoPlayed == 0 ? Second() : First();
        EXPECT_EQ(played.StartOn, 1) << autoPlayed;
        EXPECT_EQ(other.StartOn, 0) << autoPlayed;
        EXPECT_EQ(other.StartPress, 0) << autoPlayed;
        EXPECT_EQ(other.ShotOn, 0) << autoPlayed;
    }
}

}  // namespace
