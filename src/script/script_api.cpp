#include "script/script_api.h"

void RegisterScriptApi(lua_State* /*state*/) {}
