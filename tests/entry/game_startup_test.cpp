/*
 * Starts the game headless, checks what the start-up made, and shuts it down again. Most tests go
 * through App_Init and App_Term as a pair; the failure tests call the inner steps themselves so
 * that they can break one of them. The printed lines serve as the record of the order in which the
 * steps ran. Factories and options set here are global, so each test puts them back for the next.
 */
#include "entry/game_startup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/app_alloc.h"
#include "app/exec_options.h"
#include "app/frame_timer.h"
#include "app/mouse_input.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_heap.h"
#include "entry/game_frame.h"
#include "entry/std_shader_sources.h"
#include "framework/cri/vo_adx.h"
#include "framework/file/vo_file_server.h"
#include "framework/input/vo_pad.h"
#include "framework/task/ml_task_system.h"
#include "game/archive_name.h"
#include "headless_game.h"
#include "support/framework/trap_catcher.h"
#include "vfx/plix_effect_system.h"

namespace {

using GameStartupTest = HeadlessGame;

// Resolves a dummy name under the given assign; a positive result with a path counts as mounted.
// The path belongs to the caller and goes back through App_Free, and it starts as null so that a
// failed resolve leaves a defined value.
bool Mounted(const char* assign) {
    char* path = nullptr;
    const bool ok = VoFileServerResolvePath(&path, assign, "x") > 0 && path != nullptr;
    App_Free(path);
    return ok;
}

TEST_F(GameStartupTest, RunsInTheLoggedOrderAndShutsDownWhatItMade) {
    App_Init(nullptr);
    const std::string text = m_Print.Text();
    EXPECT_TRUE(InOrder(text, {"fsys+ ./fs\n", "data+ ./fs/bank/\n", "afs+ ./fs/afs/\n", "shader+ ./fs/shader/\n",
                               "bgm+ ./fs/bgm/\n", "AfsMgr_Init()\n", "JobMgr_Init()\n", "DataMgr_Init()\n",
                               "g_CPauseMgr.Init()\n", "ShaderMgrInit()\n", "SoundMgr_Init()\n", "ScriptMgr_Init()\n",
                               "TaskInit()\n", "InitPowerOnTimer()\n", "InitDeviceObjects\n"}));

    // What the start-up made is there.
    EXPECT_TRUE(PlixEffectSystem_Exists());
    EXPECT_NE(GetTaskSystem(), nullptr);
    EXPECT_NE(FrameTimer_Get(), nullptr);
    // Five units a frame is the value without options; the last test gets 1.0 from -FPS_MAX_300.
    EXPECT_FLOAT_EQ(FrameTimer_Get()->m_UnitsPerFrame, 5.0f);
    ASSERT_NE(Input_GetPad(0), nullptr);
    ASSERT_NE(Input_GetPad(1), nullptr);
    EXPECT_EQ(Input_GetPad(1)->m_Analog[3].deadZone, 32);
    EXPECT_FLOAT_EQ(Input_GetPad(0)->m_RepeatDelay, 30.0f);
    EXPECT_EQ(g_MouseInput.valid, 1);
    EXPECT_TRUE(AfsMgr_Exists());
    for (const auto& mount : kGameMounts) EXPECT_TRUE(Mounted(mount[0])) << mount[0];

    // The shader sources beside the program are read and published by name.
    const StdShaderDataBuff* shader = GetStdShaderDataBuff();
    ASSERT_NE(shader, nullptr);
    // The lookup by name must return the very same record, not a copy.
    EXPECT_EQ(QmxFindTransferByName(kStdShaderDataName, nullptr, nullptr), shader);
    EXPECT_NE(QmxFindTransferByName(kMatrixStackName, nullptr, nullptr), nullptr);
    ASSERT_NE(shader->vertexSource, nullptr);
    ASSERT_NE(shader->pixelSource, nullptr);
    EXPECT_GT(shader->vertexSourceSize, 0u);
    // The size leaves out the terminating null, and equality also shows that no null byte sits
    // inside the source.
    EXPECT_EQ(std::strlen(shader->vertexSource), shader->vertexSourceSize);
    EXPECT_EQ(shader->folder[std::strlen(shader->folder) - 1], '/');

    // The shader record fetched above is withdrawn by this call, so the checks below ask the
    // getters again instead of using the old pointers.
    App_Term();
    EXPECT_FALSE(PlixEffectSystem_Exists());
    EXPECT_EQ(GetTaskSystem(), nullptr);
    EXPECT_EQ(FrameTimer_Get(), nullptr);
    EXPECT_EQ(Input_GetPad(0), nullptr);
    EXPECT_EQ(g_MouseInput.mouse, nullptr);
    EXPECT_FALSE(AfsMgr_Exists());
    EXPECT_EQ(GetStdShaderDataBuff(), nullptr);
    EXPECT_EQ(QmxGetMainHeap(), nullptr);
    for (const auto& mount : kGameMounts) EXPECT_FALSE(Mounted(mount[0])) << mount[0];
}

// Stands in for the task system's factory to make TaskInit fail.
MlTaskSystem* NoTaskSystem() {
    return nullptr;
}

TEST_F(GameStartupTest, AFailedTaskInitStopsAfterItsLine) {
    // Only the system part is started here, which leaves room to install the failing factory
    // before GameStartup runs.
    App_SystemInit(nullptr);
    SetTaskSystemFactory(NoTaskSystem);
    EXPECT_EQ(GameStartup(), 0);
    // Restored at once, so that later tests get a real task system.
    SetTaskSystemFactory(nullptr);
    const std::string text = m_Print.Text();
    EXPECT_TRUE(InOrder(text, {"ScriptMgr_Init()\n", "TaskInit()\n"}));
    EXPECT_EQ(text.find("InitPowerOnTimer()"), std::string::npos);
    EXPECT_EQ(GetTaskSystem(), nullptr);

    // The game still runs frames, with no tree to walk.
    m_Print.Clear();
    EXPECT_EQ(GameFrame(), 1);
    // Two frames are needed: the mode controller would be made in the second one, so after a
    // single frame its missing line would prove nothing.
    EXPECT_EQ(GameFrame(), 1);
    EXPECT_EQ(m_Print.Text().find("[ModeCtrl]"), std::string::npos);
    App_Term();
}

TEST_F(GameStartupTest, SoundLayerFailureEntersTheErrorTrap) {
    // Turns entering the error trap into a TrapRaised exception that the test can expect.
    testsupport::TrapCatcher trap;
    ZoSoundConfig broken = App_MakeSoundConfig(nullptr);
    broken.packageManager.words[2] = 0;  // no work buffer and no process heap: no kit heap
    broken.packageManager.words[6] = 0;
    EXPECT_THROW(App_InitSoundLayer(broken), testsupport::TrapRaised);
    // Clears away what the failed attempt left, so that the second start begins afresh.
    ZoSound_Finalize();

    // The standard record over the null audio device comes up.
    EXPECT_NO_THROW(App_InitSoundLayer(App_MakeSoundConfig(nullptr)));
    // Needed only after the attempt that succeeded, and done before the sound layer itself is
    // finalized.
    VoAdxTerm();
    ZoSound_Finalize();
}

TEST_F(GameStartupTest, DevelopmentKeysTakeTheirDefaults) {
    App_Init(nullptr);
    // The test sets none of these keys beforehand, so the values are the ones the start-up falls
    // back on.
    const GameDevelopKeys& keys = GameStartup_GetDevelopKeys();
    EXPECT_EQ(keys.autoPlay1P, 0);
    EXPECT_EQ(keys.autoPlay2P, 0);
    EXPECT_EQ(keys.autoPlaySequence, 0);
    EXPECT_EQ(keys.autoPlayLoopCountDown, 0);
    EXPECT_EQ(keys.invariableDifficultyLevel, 0);
    EXPECT_EQ(keys.defaultStageNo, 0);
    App_Term();
}

TEST_F(GameStartupTest, FpsMax300StartsTheFrameTimerWithOneUnitPerFrame) {
    // Writable arrays, because argv holds pointers to non-const char.
    char program[] = "RI2_Dir";
    char option[] = "-FPS_MAX_300";
    char* argv[] = {program, option};
    // Captures whatever the option parser writes to stderr and drops it, to keep the test output
    // short.
    testing::internal::CaptureStderr();
    ParseExecOptions(2, argv);
    testing::internal::GetCapturedStderr();
    App_Init(nullptr);
    ASSERT_NE(FrameTimer_Get(), nullptr);
    EXPECT_FLOAT_EQ(FrameTimer_Get()->m_UnitsPerFrame, 1.0f);
    App_Term();
    // The parsed options outlast App_Term. Parsing again with a count of 1 leaves only the program
    // name, so the option does not carry over into later tests.
    ParseExecOptions(1, argv);
}

}  // namespace
