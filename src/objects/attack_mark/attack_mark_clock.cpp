/*
 * Keeps a single global Speeder pointer, stored and returned without taking ownership.
 */
#include "objects/attack_mark/attack_mark_clock.h"

namespace {
Speeder* g_AttackMarkClock = nullptr;
}  // namespace

void AttackMark_SetClock(Speeder* clock) { g_AttackMarkClock = clock; }

Speeder* AttackMark_GetClock() { return g_AttackMarkClock; }
