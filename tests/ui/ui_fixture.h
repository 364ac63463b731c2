// A UI manager over the slot recorder, with recording player, game-manager and sound neighbours,
// the frame timer at one real frame per update and the pause level at 0.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "support/ui/slot_recorder.h"
#include "ui/ui_mgr.h"

namespace uitest {

using testsupport::RecordedSlot;

// The player manager as the UI sees it: who plays, and the commands and gauge calls it receives.
class FakePlayers final : public PlayerMgrQueries, public PlayerGameCalls {
public:
    FakePlayers();
    ~FakePlayers() override;
    int32_t IsPlaying(int32_t player, int32_t) override;
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t) override;
    void CloseHPGauge(int32_t player) override { log.push_back("close " + std::to_string(player)); }
    void RefreshHPGauge(int32_t player) override { log.push_back("refresh " + std::to_string(player)); }
    int32_t GetStat(int32_t player, int32_t kind, int32_t index) override;
    void SetDamageReduction(int32_t player, float rate) override;
    void SetFinalScore(int32_t total, int32_t player) override;
    void SetEntryName(const int32_t chars[3], int32_t player) override;
    int32_t IsHoldMode() override { return holdMode; }
    void SetHoldMode(int32_t mode) override { log.push_back("hold " + std::to_string(mode)); }
    void ResetHoldMode(int32_t player) override { log.push_back("release " + std::to_string(player)); }
    int32_t IsQTEMode() override { return qteMode; }
    int32_t GetGatlingValue() override { return gatling; }
    void SetWeaponIcon(int32_t player, int32_t type) override {
        log.push_back("icon " + std::to_string(player) + " " + std::to_string(type));
    }

    // -1 none, 0 player 1, 1 player 2, 2 both.
    int32_t side = 2;
    // Kind-6 statistics: the chapter scores of each player.
    int32_t chapterScores[2][4] = {};
    float damageReduction[2] = {-1.0f, -1.0f};
    int32_t finalScore[2] = {-1, -1};
    int32_t entryName[2][3] = {{-9, -9, -9}, {-9, -9, -9}};
    int32_t holdMode = 0;
    int32_t qteMode = 0;
    int32_t gatling = 0;
    std::vector<std::string> log;
};

class FakeGame final : public GmMgrQueries {
public:
    FakeGame() { GmMgr_SetQueries(this); }
    ~FakeGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return chapter; }
    int32_t GetSceneNo() override { return scene; }
    int32_t GetStageNo() override { return stage; }
    int32_t GetState() override { return state; }
    int32_t GetAutoPlayType(int32_t) override { return autoPlay; }

    int32_t chapter = 0;
    int32_t stage = 0;
    int32_t scene = 0;
    int32_t state = 0;
    int32_t autoPlay = 0;
};

class RecordingCues final : public SoundMgrCalls {
public:
    RecordingCues() { SoundMgr_SetCalls(this); }
    ~RecordingCues() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return -1; }
    void PlaySEOnPort(int32_t, int32_t soundId, float volume) override { cues.emplace_back(soundId, volume); }
    void PlayEntrySE() override {}

    std::vector<std::pair<int32_t, float>> cues;
};

class UiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One game frame: the manager's Pre, Main and Draw, then the slots advance.
    void Frame();
    void Frames(int32_t count);
    // Frames until the predicate holds after one; their number, or -1 past the limit.
    template <typename Predicate>
    int32_t FramesUntil(Predicate done, int32_t limit = 1000) {
        for (int32_t i = 1; i <= limit; ++i) {
            Frame();
            if (done()) return i;
        }
        return -1;
    }
    void SetPauseLevel(uint16_t level);
    // Creates the manager when none exists.
    CUIMgr* Manager();
    void DestroyManager();

    testsupport::SlotRecorder m_Slots;
    FakePlayers m_Players;
    FakeGame m_Game;
    RecordingCues m_Cues;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
};

// The same with the manager created before each test.
class UiWithManagerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        m_Mgr = Manager();
    }
    CUIMgr* m_Mgr = nullptr;
};

// A widget of the IUICommon family that counts its calls and finishes on request.
class ProbeWidget final : public IUICommon {
public:
    explicit ProbeWidget(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    ~ProbeWidget() override { m_Log->push_back(m_Name + " deleted"); }
    void Start() override { m_Log->push_back(m_Name + " start"); }
    void Update() override { m_Log->push_back(m_Name + " update"); }
    void Draw() override { m_Log->push_back(m_Name + " draw"); }
    int32_t IsFinished() override { return finished ? 1 : 0; }

    bool finished = false;

private:
    std::vector<std::string>* m_Log;
    std::string m_Name;
};

}  // namespace uitest
