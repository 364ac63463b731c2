// The table of the 150 resource banks by bank number: names (a bank's file is its name plus ".bnk")
// and the other columns: residency class, shader-option set and load flag.
#pragma once

#include <cstdint>

inline constexpr int32_t BANK_COUNT = 150;

extern const char* const kBankNames[BANK_COUNT];

const char* Bank_GetName(int32_t bank);  // null outside 0..149
// The first bank with exactly this name (case matters), or -1.
int32_t Bank_FindByName(const char* name);

// Residency classes: 0-2 resident (loaded at boot, never freed), 3 freed when the game leaves a
// stage, 4 freed after class 3, 5 the test, name-entry and ranking banks.
inline constexpr int32_t BANK_RESIDENCY_MAX_RESIDENT = 2;

extern const int32_t kBankResidency[BANK_COUNT];

int32_t Bank_GetResidency(int32_t bank);      // -1 outside 0..149
int32_t Bank_GetShaderOptions(int32_t bank);  // 0 for "primitive", 1 for every other bank; -1 outside
int32_t Bank_GetLoadFlag(int32_t bank);       // 1 for every bank; 0 outside 0..149
