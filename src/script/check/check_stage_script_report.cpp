/*
 * Turns a misuse found by the checker into console output and lets C++ read an integer from a
 * script helper. A report prints the stage thread's traceback, formats the message, asks Lua for
 * the current line through CallScriptFunctionInt and prints everything as one line. Because
 * reporting itself runs scripts, a depth counter stops a report from starting another. Script
 * calls run protected, so a Lua error ends as a printed message and the result 0.
 */
#include "script/check/check_stage_script_report.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "script/check/check_stage_script_checker.h"

namespace {

// The name goes to a "%s" format, which needs a valid pointer, so a bank without a name prints as
// empty text.
const char* BankName(int32_t bank) {
    const char* name = DataMgr_GetBankName(bank);
    return name != nullptr ? name : "";
}

// While a report is being made, a report from inside it (a hook the traceback or the line query
// runs) prints nothing and calls no script: it would report again, without end.
int32_t g_ReportDepth = 0;

// Counts the depth by scope, so every return from the report lowers it again.
struct ReportScope {
    ReportScope() { ++g_ReportDepth; }
    ~ReportScope() { --g_ReportDepth; }
};

// Lua runs the handler before it unwinds the failed call, so the traceback has to be printed here.
// Returning no value leaves nil as the error value, as the text is already printed.
int ScriptErrorHandler(lua_State* state) {
    if (lua_isstring(state, -1)) VoPrintfError("[ScriptMgr]Error:%s\n", ScriptMgr_ErrorText(state, -1).c_str());
    RunScriptString("print(debug.traceback());");
    lua_pop(state, 1);
    return 0;
}

}  // namespace

// The meaning of the ids changes with the kind. For equipment in use they are bank, equipment,
// entity; for missing equipment they are equipment, entity, so id 2 and secondId 7 name
// 'Equipment(ID:2)' of 'Entity(ID:7)'.
void FormatStageScriptIssue(char* buffer, size_t size, int32_t kind, int32_t id, int32_t secondId, int32_t thirdId) {
    if (buffer == nullptr || size == 0) return;
    // Ends the buffer first, so a kind without a case still leaves a valid string.
    buffer[0] = '\0';
    switch (kind) {
    case CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_ENTITY:
        std::snprintf(buffer, size, "Unload 'Bank(%s)' which is being used by 'Entity(ID:%d)'.", BankName(id),
                      secondId);
        break;
    case CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_EQUIPMENT:
        std::snprintf(buffer, size, "Unload 'Bank(%s)' which is being used by 'Equipment(ID:%d)' of 'Entity(ID:%d)'.",
                      BankName(id), secondId, thirdId);
        break;
    case CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK:
        std::snprintf(buffer, size, "Access unloaded 'Bank(No:%s)'.", BankName(id));
        break;
    case CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY:
        std::snprintf(buffer, size, "Access inexistent 'Entity(ID:%d)'.", id);
        break;
    case CHECK_STAGE_SCRIPT_ACCESS_MISSING_EQUIPMENT:
        std::snprintf(buffer, size, "Access inexistent 'Equipment(ID:%d)' of 'Entity(ID:%d)'.", id, secondId);
        break;
    case CHECK_STAGE_SCRIPT_ENTITY_EXISTS:
        std::snprintf(buffer, size, "'Entity(ID:%d)' is already exist.", id);
        break;
    default:
        break;
    }
}

void ReportStageScriptIssue(int32_t level, int32_t kind, int32_t id, int32_t secondId, int32_t thirdId) {
    if (level == CHECK_STAGE_SCRIPT_LEVEL_SILENT || g_ReportDepth > 0) return;
    const ReportScope scope;
    // The stage script's own frames: the traceback of its thread.
    ScriptMgr_RunWithStageThread("LogPrintToConsole(debug.traceback(...))");
    RunScriptString("LogPrintToConsole(\"\\n\")");
    char message[CHECK_STAGE_SCRIPT_MESSAGE_SIZE];
    FormatStageScriptIssue(message, sizeof(message), kind, id, secondId, thirdId);
    const int32_t line = CallScriptFunctionInt("GetStageScriptCurrentLine");
    CheckStageScriptMgr* checker = CheckStageScriptMgr_GetCurrent();
    VoPrintf("Script %s in '%s (Line:%d SceneNo:%d)': %s (MAY BE...)\n",
             level == CHECK_STAGE_SCRIPT_LEVEL_WARNING ? "WARNING" : "ERROR",
             checker != nullptr ? checker->GetScriptFileName() : "", line,
             checker != nullptr ? checker->GetSceneNo() : 0, message);
    // Comes last, so the message is out before the mode is asked to change. A warning does not get
    // here even with the global set.
    if (level == CHECK_STAGE_SCRIPT_LEVEL_ERROR && GetScriptGlobalBool("CHECK_STAGE_SCRIPT_EXIT_UNDER_ERROR"))
        ModeCtrl_NextMode(g_ModeCtrl);
}

namespace {

struct FunctionCall {
    const char* name;
    int32_t result = 0;
};

// The global's lookup may run a script's metamethod or fail for memory, so it runs protected as
// well; the call itself runs under the instruction budget with the error handler.
int CallFunctionInt(lua_State* state) {
    // The pointer is read before the stack is cleared. Clearing puts the handler at index 1 and
    // the function at 2, and that 1 is the handler index passed to the protected call. When the
    // call fails, result keeps its 0.
    FunctionCall* call = static_cast<FunctionCall*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_pushcfunction(state, ScriptErrorHandler);
    lua_getglobal(state, call->name);
    if (lua_isfunction(state, -1)) {
        if (ScriptMgr_ProtectedCall(state, 0, 1, 1) == 0) call->result = static_cast<int32_t>(lua_tointeger(state, -1));
    } else {
        call->result = static_cast<int32_t>(lua_tointeger(state, -1));
    }
    return 0;
}

}  // namespace

int32_t CallScriptFunctionInt(const char* name) {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr || name == nullptr) return 0;
    // The call record lives in this frame and is filled through its pointer, because lua_cpcall
    // discards whatever its function returns.
    FunctionCall call{name};
    if (lua_cpcall(state, CallFunctionInt, &call) != 0) {
        VoPrintfError("[ScriptMgr]Error:%s\n", ScriptMgr_ErrorText(state, -1).c_str());
        // A failed lua_cpcall leaves one error value on the stack; popping it restores the stack.
        lua_pop(state, 1);
        return 0;
    }
    return call.result;
}
