// The lever and combo events' neighbours in tests: the slot recorder, a recording event host
// (lever and start presses, lamps, render channel, achievements), players and a game manager whose
// answers the test sets, recorded cues, a program folder with fs/script/event.lua, and the
// performance counter fixed so that every timer-seeded draw starts from a known state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui/slot_recorder.h"
#include "ui/event/event_host.h"

namespace eventtest {

class RecordingHost final : public UIEventHost {
public:
    RecordingHost() { UIEvent_SetHost(this); }
    ~RecordingHost() override { UIEvent_SetHost(nullptr); }
    bool IsLeverPressed(int32_t player, int32_t lever) override;
    bool IsStartPressed(int32_t player) override { return startPressed.count(player) != 0; }
    void PlayLedPattern(int32_t pattern) override { lamps.push_back(pattern); }
    bool IsRenderChannelReady(int32_t channel) override { return channel == 68 && channelReady; }
    void RaiseAchievementEvent(int32_t event, int32_t argument) override {
        achievements.emplace_back(event, argument);
    }

    // Lever contacts (1 or 2) pressed this frame, by player; the players the event asked about.
    std::set<std::pair<int32_t, int32_t>> leverPressed;
    std::set<int32_t> askedPlayers;
    std::set<int32_t> startPressed;
    std::vector<int32_t> lamps;
    bool channelReady = true;
    std::vector<std::pair<int32_t, int32_t>> achievements;
};

class FakePlayers final : public PlayerMgrQueries, public PlayerGameCalls {
public:
    FakePlayers();
    ~FakePlayers() override;
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }
    int32_t GetPlayerState(int32_t player) override { return state[player == 0 ? 0 : 1]; }
    int32_t IsHoldMode() override { return hold ? 1 : 0; }
    void SetHoldMode(int32_t mode) override;
    void ResetHoldMode(int32_t player) override;

    int32_t side = 2;
    int32_t state[2] = {3, 3};
    bool hold = false;
    std::vector<std::string> log;
};

class FakeGame final : public GmMgrQueries {
public:
    FakeGame() { GmMgr_SetQueries(this); }
    ~FakeGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return chapter; }
    int32_t GetSceneNo() override { return 0; }
    int32_t GetStageNo() override { return stage; }
    int32_t GetState() override { return state; }
    int32_t GetAutoPlayType(int32_t player) override { return autoPlay[player == 0 ? 0 : 1]; }

    int32_t chapter = 0;
    int32_t stage = 0;
    int32_t state = 7;
    int32_t autoPlay[2] = {0, 0};
};

class FakeWeapons final : public WeaponMgrQueries {
public:
    FakeWeapons() { WeaponMgr_SetQueries(this); }
    ~FakeWeapons() override { WeaponMgr_SetQueries(nullptr); }
    int32_t GetWeaponKind(int32_t) override { return 0; }
    KV2Weapon* GetWeapon(int32_t) override { return nullptr; }
    void SetIntroFlag(int32_t flag) override { introFlags.push_back(flag); }

    std::vector<int32_t> introFlags;
};

class RecordingCues final : public SoundMgrCalls {
public:
    RecordingCues() { SoundMgr_SetCalls(this); }
    ~RecordingCues() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return -1; }
    void PlaySEOnPort(int32_t, int32_t soundId, float volume) override { cues.emplace_back(soundId, volume); }
    void PlayEntrySE() override {}
    // The cue ids in order.
    std::vector<int32_t> Ids() const;

    std::vector<std::pair<int32_t, float>> cues;
};

class EventTest : public testing::Test {
protected:
    // The tuning every test starts from (event.lua).
    static std::string DefaultTuning();

    void SetUp() override;
    void TearDown() override;
    // Runs a chunk in the script state, e.g. to change one global.
    void RunLua(const std::string& text);
    // The elapsed ticks of timer channel 1 that the next seeding reads.
    void SetElapsedTicks(int64_t ticks);
    void SetPauseLevel(uint16_t level);

    testsupport::SlotRecorder m_Slots;
    RecordingHost m_Host;
    FakePlayers m_Players;
    FakeGame m_Game;
    FakeWeapons m_Weapons;
    RecordingCues m_Cues;
    testsupport::TempDir m_Dir;
    std::string m_PreviousFolder;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
};

}  // namespace eventtest
