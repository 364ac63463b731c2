/*
 * Prepares text for the script runner: one function formats a generated statement into a fixed
 * buffer, the other tests whether a string has the shape of a Lua name.
 */
#include "game/script_statement.h"

#include <cstdarg>
#include <cstdio>

#include "framework/base/vo_debug.h"

bool ScriptStatement_Format(char (&out)[SCRIPT_STATEMENT_SIZE], const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(out, sizeof(out), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, without its terminator: 127 characters
    // fit, 128 are refused. The message prints the cut text, so it has to come before the buffer
    // is emptied.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(out)) {
        VoPrintf("[ScriptMgr]Statement longer than %zu bytes refused: %s...\n", sizeof(out) - 1, out);
        out[0] = '\0';
        return false;
    }
    return true;
}

bool ScriptStatement_IsIdentifier(const char* text) {
    if (text == nullptr) return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!isLetter(text[0])) return false;
    for (const char* c = text + 1; *c != '\0'; ++c) {
        if (!isLetter(*c) && !(*c >= '0' && *c <= '9')) return false;
    }
    return true;
}
