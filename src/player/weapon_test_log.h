// The players' weapons and special attacks report what they did to the log while the game runs
// in the automated-test mode, so the end-to-end run can check that each of them happened.
#pragma once

#include <cstdint>

// The log name of a special weapon's kind ("GATLING", "MINI_MISSILE", ...; "OTHER" for the kinds
// that make no weapon object).
const char* WeaponTestLog_KindName(int32_t kind);
// "player N: weapon NAME fired" (N = player index + 1), and a detail after it when one is given.
void WeaponTestLog_Fired(int32_t player, int32_t kind, const char* detail = nullptr);
