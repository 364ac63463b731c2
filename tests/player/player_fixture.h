// A player manager over recording neighbours, beside a scene manager (the scene root for timers
// and gauges): the game manager's queries (stage, scene, chapter, can-kill), the sound cues, the
// 2D slots, the achievement events, the weapon manager and the gun objects;
// the Lua tuning values of a small game, the frame timer at one real frame per update, a settable
// millisecond tick, and a mode controller when a test needs the play mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "player/player.h"
#include "player/player_gun_obj_services.h"
#include "player/player_mgr.h"
#include "player/weapon_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "support/cabinet/fake_shell.h"
#include "support/ui/slot_recorder.h"

class CModeCtrl;

namespace playertest {

// The answers of the fake game manager, reset together.
struct FakeGameValues {
    int32_t chapter = 0;
    int32_t stage = 0;
    int32_t scene = 0;
    int32_t canKill = 1;
    int32_t state = 0;
    int32_t autoPlay = 0;
    std::vector<int32_t> requests;
};

class FakeGame final : public GmMgrQueries, public FakeGameValues {
public:
    FakeGame() { GmMgr_SetQueries(this); }
    ~FakeGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return chapter; }
    int32_t GetSceneNo() override { return scene; }
    int32_t GetStageNo() override { return stage; }
    int32_t GetCanKill() override { return canKill; }
    int32_t GetState() override { return state; }
    int32_t GetAutoPlayType(int32_t) override { return autoPlay; }
    void Request(int32_t request) override { requests.push_back(request); }
};

struct Cue {
    int32_t id;
    float volume;
    int32_t port;
};

class RecordingSounds final : public SoundMgrCalls {
public:
    RecordingSounds() { SoundMgr_SetCalls(this); }
    ~RecordingSounds() override { SoundMgr_SetCalls(nullptr); }
    // The sound manager reserves -1 for both players; a base of 0 or more gives base + owner.
    int32_t GetReservedSEPort(int32_t owner) override { return reservedBase < 0 ? -1 : reservedBase + owner; }
    void PlaySEOnPort(int32_t port, int32_t id, float volume) override { cues.push_back({id, volume, port}); }
    void PlayEntrySE() override { ++entrySounds; }
    void StopSEPort(int32_t port) override { stops.push_back(port); }
    int32_t Count(int32_t id) const;

    std::vector<Cue> cues;
    std::vector<int32_t> stops;
    int32_t entrySounds = 0;
    int32_t reservedBase = 10;
};

class RecordingWeapons final : public WeaponMgrQueries, public PlayerGunObjCalls {
public:
    RecordingWeapons();
    ~RecordingWeapons() override;
    int32_t GetWeaponKind(int32_t player) override { return kind[player == 1 ? 1 : 0]; }
    KV2Weapon* GetWeapon(int32_t) override { return nullptr; }
    int32_t HasWeapon(int32_t player) override { return hasWeapon[player == 1 ? 1 : 0]; }
    void SetWeaponNow(int32_t player, int32_t k, float) override { Add("now", player, k); }
    void ActivateTimed(int32_t player, int32_t k, float) override { Add("timed", player, k); }
    void NotifyPlayerHit(int32_t player) override { Add("hit", player, 0); }
    void Create(int32_t player, int32_t k) override { Add("gun+", player, k); }
    void Remove(int32_t player) override { Add("gun-", player, 0); }

    int32_t kind[2] = {9, 9};
    int32_t hasWeapon[2] = {0, 0};
    std::vector<std::string> log;

private:
    void Add(const char* what, int32_t player, int32_t k);
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A mode controller in the play mode (with the managers it makes: credits, guns, UI).
    void EnterPlayMode();
    // The manager under the root.
    CPlayerMgr* Create();
    // One task walk: Pre, Main, Post of every task.
    void Frame();
    void Frames(int32_t count);
    // The player joined and brought to state 3 (the frame's state machine runs entry and start).
    CPlayer* Join(int32_t player);
    CPlayer* P(int32_t player) const { return m_Mgr->GetPlayer(player); }
    // Damage at a given spot (no random position).
    int32_t Hit(int32_t player, int32_t source, int32_t damage);
    // Clears the shared cooldown so that the next hit counts.
    void Cool();
    std::vector<int32_t> Events() const;
    // The operator settings from `lines` under [GameSettings] (unset keys take their defaults).
    void Settings(const std::string& lines);
    // The tests' tuning globals, again: a game manager runs the config scripts of the working
    // folder, which in the release build hold the sample set's values.
    void ApplyTuning();
    static void SetTick(uint64_t ms);

    // The shell packets of one code read from the fake shell (the link is opened by OpenShell).
    void OpenShell();
    std::vector<testsupport::ShellPacket> Packets(int32_t code);

    FakeGame m_Game;
    RecordingSounds m_Sounds;
    RecordingWeapons m_Weapons;
    testsupport::SlotRecorder m_Slots;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    CModeCtrl* m_ModeCtrl = nullptr;
    CPlayerMgr* m_Mgr = nullptr;
    std::unique_ptr<testsupport::FakeShell> m_Shell;
    std::vector<testsupport::ShellPacket> m_Received;
};

}  // namespace playertest
