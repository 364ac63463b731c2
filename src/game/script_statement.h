// Generated Lua statements: every one is built in a buffer of this size.
#pragma once

#include <cstddef>

inline constexpr size_t SCRIPT_STATEMENT_SIZE = 128;

// Formats into the buffer; false, with a message, when the statement does not fit.
bool ScriptStatement_Format(char (&out)[SCRIPT_STATEMENT_SIZE], const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// A Lua name: a letter or '_', then letters, digits and '_' (keywords are caught by the run).
bool ScriptStatement_IsIdentifier(const char* text);
