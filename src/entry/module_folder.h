// The program's own folder: every relative path of the game is relative to it.
#pragma once

#include <cstddef>

// The path cut after its last "/" (the slash kept); a path without one keeps its whole text and
// gets a "/". False when the result does not fit (out then holds "").
bool GetFolderOfPath(const char* path, char* out, size_t outSize);
// Makes the folder of the program file the current directory; false (with a message) when it
// cannot.
bool App_SetCurrentDirectoryToModule();
