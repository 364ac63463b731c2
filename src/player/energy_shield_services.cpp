/*
 * Forwards shield calls through a borrowed pointer that its owner must set back to null before
 * dying; a null pointer answers false or ignores the hit.
 */
#include "player/energy_shield_services.h"

namespace {
EnergyShieldCalls* g_EnergyShieldCalls = nullptr;
}  // namespace

void EnergyShield_SetCalls(EnergyShieldCalls* calls) { g_EnergyShieldCalls = calls; }

bool EnergyShield_Exists() { return g_EnergyShieldCalls != nullptr && g_EnergyShieldCalls->Exists(); }

void EnergyShield_OnAttack(float damage, const float position[4], int32_t effectValue, float effectScale) {
    if (g_EnergyShieldCalls != nullptr) g_EnergyShieldCalls->OnAttack(damage, position, effectValue, effectScale);
}
