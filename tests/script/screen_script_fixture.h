// Stage-script tests of the screen, event and subtitle functions: the script manager's Lua state
// with the tuning the events read, the real UI manager, combo and lever events and subtitle manager
// under one task root, the slot recorder in place of the 2D animation slots, players, game manager,
// cues and cabinet inputs whose answers the test sets, and the frame timer at one real frame per
// update (the game speed at 0.5, so that anything following game time shows).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "support/platform/win32/temp_dir.h"
#include "support/script/script_test_state.h"
#include "support/ui/slot_recorder.h"
#include "ui/event/event_host.h"

namespace screentest {

// Who plays (side -1 none, 0 player 1, 1 player 2, 2 both) and what the UI hands the players.
class ScriptPlayers final : public PlayerMgrQueries, public PlayerGameCalls {
public:
    ScriptPlayers();
    ~ScriptPlayers() override;
    int32_t IsPlaying(int32_t player, int32_t) override { return side == 2 || side == player ? 1 : 0; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t) override;
    void CloseHPGauge(int32_t player) override { log.push_back("close " + std::to_string(player)); }
    void RefreshHPGauge(int32_t player) override { log.push_back("refresh " + std::to_string(player)); }

    int32_t side = 2;
    std::vector<std::string> log;
};

class ScriptGame final : public GmMgrQueries {
public:
    ScriptGame() { GmMgr_SetQueries(this); }
    ~ScriptGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return 0; }
    int32_t GetSceneNo() override { return 0; }
    int32_t GetStageNo() override { return 0; }
    int32_t GetState() override { return 7; }
};

class ScriptCues final : public SoundMgrCalls {
public:
    ScriptCues() { SoundMgr_SetCalls(this); }
    ~ScriptCues() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return -1; }
    void PlaySEOnPort(int32_t, int32_t soundId, float) override { cues.push_back(soundId); }
    void PlayEntrySE() override {}

    std::vector<int32_t> cues;
};

// Start buttons held down this frame, by player; levers never pulled.
class ScriptCabinet final : public UIEventHost {
public:
    ScriptCabinet() { UIEvent_SetHost(this); }
    ~ScriptCabinet() override { UIEvent_SetHost(nullptr); }
    bool IsLeverPressed(int32_t, int32_t) override { return false; }
    bool IsStartPressed(int32_t player) override { return startHeld.count(player) != 0; }
    void PlayLedPattern(int32_t) override {}
    bool IsRenderChannelReady(int32_t) override { return true; }
    void RaiseAchievementEvent(int32_t, int32_t) override {}

    std::set<int32_t> startHeld;
};

class ScreenScriptTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs code that must not fail.
    void Call(const std::string& code);
    // The value of a Lua expression; a boolean reads as 1 or 0.
    double Eval(const std::string& expression);
    // The error message of code that must fail.
    std::string Error(const std::string& code);

    // The managers a test needs, under the task root.
    void CreateUiManager();
    void CreateEvents();
    void CreateSubtitles();

    // One frame: the task tree's phases, then the slots advance one real frame.
    void Frame();
    void Frames(int32_t count);
    // Frames until the Lua expression (or the predicate) holds after one; their number, or -1 past
    // the limit.
    int32_t FramesUntil(const std::string& expression, int32_t limit = 2000);
    template <typename Predicate>
    int32_t FramesUntilTrue(Predicate done, int32_t limit = 2000) {
        for (int32_t i = 1; i <= limit; ++i) {
            Frame();
            if (done()) return i;
        }
        return -1;
    }
    // Fixes the timer reading that seeds the lever event's random draws.
    void SetElapsedTicks(int64_t ticks);

    testsupport::TempDir m_Dir;
    std::string m_PreviousFolder;
    testsupport::SlotRecorder m_Slots;
    ScriptPlayers m_Players;
    ScriptGame m_Game;
    ScriptCues m_Cues;
    ScriptCabinet m_Cabinet;
    std::unique_ptr<testsupport::ScriptTestState> m_Lua;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace screentest
