// The stage-script checker's report lines and its call into the scripts' own helpers.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t CHECK_STAGE_SCRIPT_LEVEL_SILENT = 0;
inline constexpr int32_t CHECK_STAGE_SCRIPT_LEVEL_WARNING = 1;
inline constexpr int32_t CHECK_STAGE_SCRIPT_LEVEL_ERROR = 2;

inline constexpr int32_t CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_ENTITY = 0;
inline constexpr int32_t CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_EQUIPMENT = 1;
inline constexpr int32_t CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK = 2;
inline constexpr int32_t CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY = 3;
inline constexpr int32_t CHECK_STAGE_SCRIPT_ACCESS_MISSING_EQUIPMENT = 4;
inline constexpr int32_t CHECK_STAGE_SCRIPT_ENTITY_EXISTS = 5;

inline constexpr size_t CHECK_STAGE_SCRIPT_MESSAGE_SIZE = 128;

// Formats the kind's message into the buffer, truncated to fit. Kinds 0 to 2 take a bank number
// as id (printed by name); an unknown kind gives an empty message.
void FormatStageScriptIssue(char* buffer, size_t size, int32_t kind, int32_t id, int32_t secondId, int32_t thirdId);

// Prints a misuse: the Lua traceback of the stage script, then "Script WARNING|ERROR in
// '<file> (Line:<n> SceneNo:<n>)': <message> (MAY BE...)". Level 0 prints nothing. With the
// global CHECK_STAGE_SCRIPT_EXIT_UNDER_ERROR true, an ERROR asks the mode controller to leave the
// checker's mode.
void ReportStageScriptIssue(int32_t level, int32_t kind, int32_t id, int32_t secondId, int32_t thirdId);

// Calls the Lua global function with no arguments and answers its result as an integer (0 for nil
// or a non-number). A global that is not a function is converted as it stands. A failing call
// prints "[ScriptMgr]Error:<text>" and a traceback and answers 0. The stack is left as found; 0
// without a script manager.
int32_t CallScriptFunctionInt(const char* name);
