#include "script/constants/script_ex_param.h"

#include <cstdio>

#include "game/script_globals.h"

int32_t GetScriptExParam(int32_t number) {
    // "EX_PARAM", the longest int ("-2147483648") and the terminator: every number names its own
    // global.
    char name[8 + 11 + 1];
    std::snprintf(name, sizeof(name), "EX_PARAM%d", number);
    return GetScriptGlobalInt(name);
}
