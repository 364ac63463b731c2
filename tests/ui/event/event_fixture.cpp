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
#include "ui/intro/ui_intro_state.h"

namespace eventtest {

namespace {
constexpr int64_t kCounterBase = 1'000'000'000;
}  // namespace

bool RecordingHost::IsLeverPressed(int32_t player, int32_t lever) {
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

std::string EventTest::DefaultTuning() {
    return "LEVER_GAME_SUCCESS_ANIMATION_FRAME = 45\n"
           "LEVER_EVENT_BLOCK_MOVE_SPEED_SLOWEST = 2\n"
           "LEVER_EVENT_BLOCK_MOVE_SPEED_SLOW = 5\n"
           "LEVER_EVENT_BLOCK_MOVE_SPEED_NORMAL = 10\n"
           "LEVER_EVENT_BLOCK_MOVE_SPEED_FAST = 15\n"
           "LEVER_EVENT_BLOCK_MOVE_SPEED_FASTEST = 20\n"
           "LEVER_EVENT_INPUT_COOL_DOWN_FRAME = 5\n"
           "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_S = 20\n"
           "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_A = 60\n"
           "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_B = 100\n"
           "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_C = 140\n"
           "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_D = 180\n"
           "LEVER_EVENT_PATTERN_C1_VERTICAL_MOVE_COUNT = 3\n"
           "LEVER_EVENT_PATTERN_C2_VERTICAL_MOVE_COUNT = 2\n"
           "LEVER_EVENT_PATTERN_M_VERTICAL_MOVE_COUNT = 4\n"
           "LEVER_GAME_MARK_FLASH_INTERVAL = 4\n"
           "LEVER_GAME_MARK_FLASH_COUNT = 5\n"
           "LEVER_GAME_MARK_TAIL_MAX_COUNT = 10\n"
           "LEVER_GAME_MARK_TAIL_HEAD_ALPHA = 0.5\n"
           "LEVER_GAME_MARK_TAIL_SCALE1 = 0.75\n"
           "LEVER_GAME_MARK_TAIL_SCALE2 = 0.5\n"
           "LEVER_GAME_MARK_TAIL_STEP = 6\n"
           "LEVER_GAME_MARK_TAIL_OFFSET = 2\n"
           "LEVER_GAME_MARK_TAIL_OFFSET_X = 1\n"
           "LEVER_GAME_MARK_TAIL_OFFSET_Y = -1\n"
           "LEVER_GAME_MARK_TAIL_FADEOUT_SPEED = 3\n"
           "COMBO_EVENT_ENERGY_BAR_OVERFULL = 2\n"
           "COMBO_EVENT_ENERGY_BAR_SPEED_UP = 4\n"
           "COMBO_EVENT_ENERGY_BAR_SPEED_DOWN = 8\n"
           "COMBO_EVENT_NUMBER_FRAME = 0\n"
           "COMBO_EVENT_RESULT_FRAMES = 40\n";
}

void EventTest::SetUp() {
    char folder[PATH_MAX];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    m_PreviousFolder = folder;
    m_Dir.Write("fs/script/event.lua", DefaultTuning());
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
    win32::SetPerformanceCounterOverride(kCounterBase);
    VoTimerInit(1);
    win32::SetPerformanceCounterOverride(kCounterBase + ticks);
}

void EventTest::SetPauseLevel(uint16_t level) {
    g_CPauseMgr.SetLevel(level);
}

}  // namespace eventtest
