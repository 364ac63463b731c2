/*
 * Gives a stage-script test a live Lua state and a task tree to run it against. SetUp enters a
 * temporary folder, starts the script manager, wraps its Lua state and creates a task root, to
 * which the Create methods attach managers on demand. Tests run Lua through Call, Eval or Error
 * and move time with Frame, which the frame-counting helpers repeat. Much of this state is global,
 * so TearDown resets it and returns to the previous folder.
 */
#include "screen_script_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/timer/vo_timer.h"
#include "game/script_mgr.h"
#include "game/subtitle_mgr.h"
#include "game/subtitle_mgr_services.h"
#include "platform/win32/perf_counter.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/task_frame.h"
#include "support/ui/event_tuning.h"
#include "ui/event/combo_event.h"
#include "ui/event/lever_event.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr.h"

namespace screentest {

namespace {

constexpr int64_t kCounterBase = 1'000'000'000;

}  // namespace

// The player manager is given the address of this object, so the destructor has to take both
// registrations back.
ScriptPlayers::ScriptPlayers() {
    PlayerMgr_SetQueries(this);
    PlayerMgr_SetGameCalls(this);
}

ScriptPlayers::~ScriptPlayers() {
    PlayerMgr_SetQueries(nullptr);
    PlayerMgr_SetGameCalls(nullptr);
}

void ScriptPlayers::Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t) {
    log.push_back("command " + std::to_string(player) + " " + std::to_string(command) + " " + std::to_string(value) +
                  " type " + std::to_string(type));
}

void ScreenScriptTest::SetUp() {
    char folder[PATH_MAX];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    m_PreviousFolder = folder;
    m_Dir.Write("fs/script/event.lua", testsupport::EventTuning());
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    ASSERT_TRUE(ScriptMgr_Init());
    m_Lua = std::make_unique<testsupport::ScriptTestState>(ScriptMgr_GetLuaState());
    Call(testsupport::EventTuning());
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    GameSpeed = 0.5f;
    g_CPauseMgr.Init();
    UIScreens_ResetValues();
    UI_SetContinueTypeFlag(1);
    SetElapsedTicks(0);
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
}

void ScreenScriptTest::TearDown() {
    CheckStageScriptMgr_SetEnabled(false);
    // The tasks go first, while the frame timer and the Lua state they may use still exist.
    m_Tasks.reset();
    UIScreens_ResetValues();
    UI_SetContinueTypeFlag(1);
    GameSpeed = 1.0f;
    g_CPauseMgr.Init();
    FrameTimer_Term();
    // The wrapper was built on the script manager's state, so it goes before that state is
    // released.
    m_Lua.reset();
    ScriptMgr_Release();
    win32::SetPerformanceCounterOverride(std::nullopt);
    if (chdir(m_PreviousFolder.c_str()) != 0) std::perror("chdir");
}

void ScreenScriptTest::Call(const std::string& code) {
    const testsupport::ScriptRun run = m_Lua->Run(code);
    // A fatal assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ(run.status, 0) << code << ": " << run.message;
}

// The result travels through the global SCREEN_RESULT: "2 > 1" gives true, which the script turns
// into 1 before it is read back.
double ScreenScriptTest::Eval(const std::string& expression) {
    const testsupport::ScriptRun run = m_Lua->Run("local v = " + expression +
                                                  "\nif type(v) == 'boolean' then v = v and 1 or 0 end\nSCREEN_RESULT = v");
    EXPECT_EQ(run.status, 0) << expression << ": " << run.message;
    return m_Lua->GlobalNumber("SCREEN_RESULT");
}

std::string ScreenScriptTest::Error(const std::string& code) {
    const testsupport::ScriptRun run = m_Lua->Run(code);
    EXPECT_NE(run.status, 0) << code;
    return run.message;
}

void ScreenScriptTest::CreateUiManager() {
    if (g_CUIMgr == nullptr) new CUIMgr(m_Root);
}

void ScreenScriptTest::CreateEvents() {
    ComboEvent_Create(m_Root);
    CreateLeverEvent(m_Root);
}

void ScreenScriptTest::CreateSubtitles() {
    if (SubTitleMgr_Get() == nullptr) SubTitleMgr_Create(m_Root);
}

void ScreenScriptTest::Frame() {
    testsupport::RunTaskFrame(*m_Tasks);
    m_Slots.Advance();
}

void ScreenScriptTest::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

int32_t ScreenScriptTest::FramesUntil(const std::string& expression, int32_t limit) {
    return FramesUntilTrue([&] { return Eval(expression) != 0.0; }, limit);
}

// The timer starts while the counter reads the base, and the counter is then fixed further on: 500
// ticks give readings of 1000000000 and 1000000500.
void ScreenScriptTest::SetElapsedTicks(int64_t ticks) {
    win32::SetPerformanceCounterOverride(kCounterBase);
    VoTimerInit(1);
    win32::SetPerformanceCounterOverride(kCounterBase + ticks);
}

}  // namespace screentest
