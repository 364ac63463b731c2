// The article layer's process-wide values of a play: the need-divide flag that a brought-down
// giant meteor raises for the stage script, and the safe energy id that the energy-wave sweep
// records. A new play clears the flag and sets the id to -1.
#pragma once

#include <cstdint>

void ArticlePlayValues_Reset();
bool ArticleNeedDevide();
void ArticleSetNeedDevide();
void ArticleResetDevide();
int32_t ArticleGetSafeEnergyId();
void ArticleSetSafeEnergyId(int32_t id);
