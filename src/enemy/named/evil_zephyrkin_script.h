// The evil Zephyrkin's script operations, as the script bindings call them; each acts on the
// newest evil Zephyrkin form (g_EvilZephyrkinForm) and does nothing without one (IsInjuring then
// answers false).
#pragma once

#include <cstdint>

void EvilZephyrkinForm_BindMissileLauncher();
void EvilZephyrkinForm_UnbindMissileLauncher();
void EvilZephyrkinForm_CreateHpGauge();
void EvilZephyrkinForm_DestroyHpGauge();
void EvilZephyrkinForm_Hide();
void EvilZephyrkinForm_Show();
// The second number of the script call is not used.
// The body part is not consulted: the hurt motion follows the hit kind alone.
void EvilZephyrkinForm_Injured(int32_t code, int32_t part);
bool EvilZephyrkinForm_IsInjuring();
void EvilZephyrkinForm_ResetInjure();
void EvilZephyrkinForm_SetDecoyFade();
void EvilZephyrkinForm_SetDecoyFlash();
