// The clock the attack marks advance their timers by; the UI hands them the real-time clock after
// an intro panel or a scene clear. Null until set.
#pragma once

class Speeder;

void AttackMark_SetClock(Speeder* clock);
Speeder* AttackMark_GetClock();
