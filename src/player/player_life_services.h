// The players' hit points as the HUD and the result screens reach them. The player manager
// registers itself as the target; without it the life is 0 and a change does nothing.
#pragma once

#include <cstdint>

class PlayerLifeQueries {
public:
    virtual ~PlayerLifeQueries() = default;
    virtual int32_t GetLife(int32_t player) = 0;
    // animated: the gauge animates towards the value (UIHPGauge::SetHp); otherwise it jumps
    // (UIHPGauge::ResetHp).
    virtual void SetLife(int32_t player, int32_t life, bool animated) = 0;
};

void PlayerMgr_SetLifeQueries(PlayerLifeQueries* queries);
// Player 0 or 1; 0 without the manager.
int32_t PlayerMgr_GetLife(int32_t player);
void PlayerMgr_SetLife(int32_t player, int32_t life, bool animated);
