// The Tuskfang's script operations, as the script bindings call them. Each acts on the live
// Tuskfang form (g_TuskfangForm) and does nothing without one; IsInjuring then answers false.
#pragma once

#include <cstdint>

void TuskfangForm_ChangeEye();
void TuskfangForm_CreateHpGauge();
void TuskfangForm_DestroyHpGauge();
void TuskfangForm_Hide();
void TuskfangForm_Show();
void TuskfangForm_CreateNoseEffect();
void TuskfangForm_CreateRandomBodySmokeEffect();
void TuskfangForm_Injured(int32_t code, int32_t part);
bool TuskfangForm_IsInjuring();
void TuskfangForm_ResetInjure();
void TuskfangForm_SetEnableAutoHideEye(bool enable);
