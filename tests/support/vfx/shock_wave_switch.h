// Answers whether the player's shock wave exists, installed as the player side's enemy-hit handler
// for its lifetime.
#pragma once

#include "player/enemy_hit_services.h"

namespace testsupport {

class ShockWaveSwitch : public EnemyHitHandler {
public:
    ShockWaveSwitch() { PlayerMgr_SetEnemyHitHandler(this); }
    ~ShockWaveSwitch() override { PlayerMgr_SetEnemyHitHandler(nullptr); }
    ShockWaveSwitch(const ShockWaveSwitch&) = delete;
    ShockWaveSwitch& operator=(const ShockWaveSwitch&) = delete;

    bool ShockWaveExists() override { return exists; }

    bool exists = false;
};

}  // namespace testsupport
