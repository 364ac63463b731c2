// The extra parameters a stage script sets before a call (EX_PARAM_NUM, EX_PARAM1, EX_PARAM2 ...),
// read back by the game code that handles the call.
#pragma once

#include <cstdint>

// The global "EX_PARAM<number>" as an integer (GetScriptGlobalInt): 0 when it is nil or not a
// number. EX_PARAM_NUM is not consulted.
int32_t GetScriptExParam(int32_t number);
