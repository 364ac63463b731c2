// The players of WeaponTest with what the snipe weapons read: their tuning set from Lua, a game
// frame number that a task under the root advances every frame, an enemy manager whose test forms
// stand at known places with a box on body part 0, and the snipe core, camera controller and mask
// task cleared after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "enemy/enemy_mgr.h"
#include "game/game_mgr_services.h"
#include "player/snipe/snipe_gun.h"
#include "player/weapon_fixture.h"

class Enemy;
class RigidBody;

namespace playertest {

inline constexpr int32_t kSnipeFormType = 41;

// The fixture's game answers with a frame number of its own.
class FrameCountingGame final : public GmMgrQueries {
public:
    explicit FrameCountingGame(FakeGame& game) : m_Game(game) {}
    int32_t GetChapterNo() override { return m_Game.GetChapterNo(); }
    int32_t GetSceneNo() override { return m_Game.GetSceneNo(); }
    int32_t GetStageNo() override { return m_Game.GetStageNo(); }
    int32_t GetState() override { return m_Game.GetState(); }
    uint64_t GetFrameCount() override { return frames; }
    int32_t GetAutoPlayType(int32_t player) override { return m_Game.GetAutoPlayType(player); }
    void Request(int32_t request) override { m_Game.Request(request); }
    int32_t GetCanKill() override { return m_Game.GetCanKill(); }

    uint64_t frames = 0;

private:
    FakeGame& m_Game;
};

class SnipeTest : public WeaponTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The player (joined when 1) holding a snipe gun; the gun.
    SnipeGun* Equip(int32_t player = 0);
    // An enemy of the test form at (x, y, z) with 10 hit points, registered; with a body, a box of
    // half size 0.5 on body part 0.
    Enemy* Spawn(int32_t id, float x, float y, float z, bool body = true);
    // The hits that reach the enemy's body.
    Target* Record(Enemy* enemy);
    // The frame of the scope mask's slot.
    float Mask() const;

    FrameCountingGame m_Counting{m_Game};
    EnemyMgr* m_EnemyMgr = nullptr;
    std::vector<Enemy*> m_Spawned;
    std::vector<RigidBody*> m_Bodies;
};

}  // namespace playertest
