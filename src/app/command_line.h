// The program's argument vector, built from one command-line text.
#pragma once

#include <cstdint>

// Splits text at every blank and tab (no quoting: a quoted argument with blanks becomes several
// words); entry 0 is programName, the others point into one copy of the text. *count is 1 plus the
// number of words. The vector is null-terminated and lives until App_RequestExit or the next split.
// Null when the copy cannot be allocated.
char** SplitCommandLine(const char* text, int32_t* count, const char* programName);

// Frees the vector and the copy of the last split; a second call frees nothing.
void CommandLine_Release();
