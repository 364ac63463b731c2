// The players of WeaponTest with what the mini-missile gun reads: its tuning from Lua, the aim
// reticle of a real UI manager, the smoke manager, an enemy manager whose test forms of types 1,
// 7, 56 and 41 carry the cube model, and banks 140 (the launcher is model 6) and 5 (the missile
// is model 8) of cube models.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/enemy_mgr.h"
#include "player/weapon/mini_missile.h"
#include "player/weapon/mini_missile_gun.h"
#include "player/weapon_fixture.h"

class CUIMgr;
class Enemy;
class UIShootPoint;

namespace playertest {

class MiniMissileTest : public WeaponTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Player 0 in play holding the launcher for `time` frames, its entry finished.
    MiniMissileGun* Equip(float time = 6000.0f);
    // A press of player 0's trigger for one frame.
    void Shoot();
    // A press, then the frames until the gun has fired (the frame it fired is the last run).
    void Volley(MiniMissileGun* gun);
    // An enemy of the type at (x, y, z) with 10 hit points and the cube model, registered.
    Enemy* Spawn(int32_t id, int32_t type, float x, float y, float z);
    // The world position of node 0 of the enemy's main entity.
    static D3DXVECTOR3 NodeWorld(Enemy* enemy, int32_t node = 0);
    UIShootPoint* Reticle() const;
    static std::vector<MiniMissile*> Missiles() { return Under<MiniMissile>(); }

    CUIMgr* m_UI = nullptr;
    EnemyMgr* m_EnemyMgr = nullptr;
    std::vector<Enemy*> m_Spawned;
};

}  // namespace playertest
