// The credit manager's entry points used by other areas; without the manager they do nothing.
#pragma once

#include <cstdint>

// Sets the shared credit count (0 to 255) from the shell.
void CreditMgr_SetCredit(int32_t count);
