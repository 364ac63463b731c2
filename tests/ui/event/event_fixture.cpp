/*
 * Gives each event test a fresh world and takes it down again: a temporary program folder with the
 * tuning script, script state, frame timer, pause state and task system. The fakes register
 * themselves as the services the events call and record what they are asked. Set-up order matters,
 * since the script is loaded by a relative path.
 */
#include "event_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/timer/vo_timer.h"
#include "game/script_mgr.h"
#include "platform/win32/perf_counter.h"
#include "support/ui/event_tuning.h"
#include "ui/intro/ui_intro_state.h"

namespace eventtest {

namespace {
constexpr int64_t kCounterBase = 1'000'000'000;
}  // namespace

bool RecordingHost::IsLeverPressed(int32_t player, int32_t lever) {
    // The player is noted even when the lever is not pressed, so tests can see who was asked
    // about.
    askedPlayers.insert(player);
    return leverPressed.count({player, lever}) != 0;
}

FakePlayers::FakePlayers() {
    PlayerMgr_SetQueries(this);
    PlayerMgr_SetGameCalls(this);
}

FakePlayers::~FakePlayers() {
    PlayerMgr_SetQueries(nullptr);
    PlayerMgr_SetGameCalls(nullptr);
}

void FakePlayers::SetHoldMode(int32_t mode) {
    log.push_back("hold " + std::to_string(mode));
}

void FakePlayers::ResetHoldMode(int32_t player) {
    log.push_back("release " + std::to_string(player));
}

std::vector<int32_t> RecordingCues::Ids() const {
    std::vector<int32_t> ids;
    for (const auto& cue : cues) ids.push_back(cue.first);
    return ids;
}

std::string EventTest::DefaultTuning() { return testsupport::EventTuning(); }

void EventTest::SetUp() {
    char folder[PATH_MAX];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    m_PreviousFolder = folder;
    m_Dir.Write("fs/script/event.lua", DefaultTuning());
    // From here on relative paths lead into the temporary folder, so the script below is the
    // test's copy.
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(RunScriptFile("fs/script/event.lua"));
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_SetInvariableRate(60);
    g_CPauseMgr.Init();
    GameSpeed = 1.0f;
    UIIntro_ResetValues();
    SetElapsedTicks(0);
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
}

void EventTest::TearDown() {
    // Tasks go first, while the script state and frame timer they may use still exist.
    m_Tasks.reset();
    UIIntro_ResetValues();
    GameSpeed = 1.0f;
    g_CPauseMgr.Init();
    FrameTimer_Term();
    ScriptMgr_Release();
    win32::SetPerformanceCounterOverride(std::nullopt);
    if (chdir(m_PreviousFolder.c_str()) != 0) std::perror("chdir");
}

void EventTest::RunLua(const std::string& text) {
    ASSERT_TRUE(RunScriptString(text.c_str()));
}

void EventTest::SetElapsedTicks(int64_t ticks) {
    // The timer takes its start from the base value, and the counter then jumps ahead, so exactly
    // the given ticks have elapsed: 12345 gives a reading of 1,000,012,345.
    win32::SetPerformanceCounterOverride(kCounterBase);
    VoTimerInit(1);
    win32::SetPerformanceCounterOverride(kCounterBase + ticks);
}

void EventTest::SetPauseLevel(uint16_t level) {
    g_CPauseMgr.SetLevel(level);
}

}  // namespace eventtest
