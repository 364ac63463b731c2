// The evil Cragwheel's script operations, as the script bindings call them: the A entries act on
// instance A (g_EvilCragwheelFormA), the B entries on instance B, the gauge entries on instance A.
// Each does nothing without its instance; IsInjuring then answers false.
#pragma once

#include <cstdint>

void EvilCragwheelAForm_Injured(int32_t code, int32_t part);
bool EvilCragwheelAForm_IsInjuring();
void EvilCragwheelAForm_ResetInjure();
void EvilCragwheelBForm_Injured(int32_t code, int32_t part);
bool EvilCragwheelBForm_IsInjuring();
void EvilCragwheelBForm_ResetInjure();
void EvilCragwheelForm_CreateHpGauge();
void EvilCragwheelForm_DestroyHpGauge();
