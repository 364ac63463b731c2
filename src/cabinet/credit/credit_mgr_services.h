// The credit manager's entry points used by other areas; without the manager they do nothing.
#pragma once

#include <cstdint>

// Sets the shared credit count (0 to 255) from the shell.
void CreditMgr_SetCredit(int32_t count);
// The 8 ms service run by the system pump.
void CreditMgr_Service();
void CreditMgr_SetPlayerActive(int32_t player, int32_t flag);
// Shows or hides the attract credit panel.
void CreditMgr_SetDisplayVisible(int32_t flag);
void CreditMgr_ClearEventQueue();

class MlTask;
// The credit manager task under the parent; null without the manager.
MlTask* CreditMgr_Create(MlTask* parent);
