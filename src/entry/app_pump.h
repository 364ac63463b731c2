// The system service step: run once per frame after the game frame (plus the extra count), and
// in loops by code that waits for loading to finish.
#pragma once

#include <cstdint>

// Bits of the skip mask: each skips one step.
inline constexpr uint32_t APP_PUMP_SKIP_SOUND_SERVER = 0x1;
inline constexpr uint32_t APP_PUMP_SKIP_TEXTURE = 0x2;
inline constexpr uint32_t APP_PUMP_SKIP_ADX = 0x4;
inline constexpr uint32_t APP_PUMP_SKIP_FILE_SERVER = 0x8;
inline constexpr uint32_t APP_PUMP_SKIP_HOOK = 0x10;
inline constexpr uint32_t APP_PUMP_SKIP_CREDIT = 0x20;
inline constexpr uint32_t APP_PUMP_SKIP_SYSDATA = 0x40;
inline constexpr uint32_t APP_PUMP_SKIP_SOUND_MGR = 0x100;
inline constexpr uint64_t APP_PUMP_STEP_US = 8000;

void App_Pump(uint32_t skipMask);
void App_SetExtraPumpCount(int32_t count);
int32_t App_GetExtraPumpCount();
// Forgets the last 8 ms step (start-up), so the first pump after 8 ms runs it.
void App_ResetPump();
// Timer channel 0 ticks of the last 8 ms step, and how many 8 ms steps have run since the reset.
uint64_t App_GetLastPumpStepTicks();
uint32_t App_GetPumpStepCount();
