// The names of the 150 resource banks by bank number; a bank's file is its name plus ".bnk".
#pragma once

#include <cstdint>

inline constexpr int32_t BANK_COUNT = 150;

extern const char* const kBankNames[BANK_COUNT];

const char* Bank_GetName(int32_t bank);  // null outside 0..149
// The first bank with exactly this name (case matters), or -1.
int32_t Bank_FindByName(const char* name);
