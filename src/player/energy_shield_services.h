// The energy shield as the player manager reaches it. The shield installs its handler while it
// exists (tests a recorder); without it there is no shield.
#pragma once

#include <cstdint>

class EnergyShieldCalls {
public:
    virtual ~EnergyShieldCalls() = default;
    virtual bool Exists() { return true; }
    // The shield takes a hit aimed at the players, shown at the screen position.
    virtual void OnAttack(float /*damage*/, const float /*position*/[4], int32_t /*effectValue*/,
                          float /*effectScale*/) {}
};

void EnergyShield_SetCalls(EnergyShieldCalls* calls);
// False without a shield.
bool EnergyShield_Exists();
// Nothing without a shield.
void EnergyShield_OnAttack(float damage, const float position[4], int32_t effectValue, float effectScale);
