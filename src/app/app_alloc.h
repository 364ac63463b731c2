// The game's allocator pair: the framework, file objects, text grid and scene wrappers take their
// memory from it. Callers zero what they need zeroed.
#pragma once

#include <cstddef>

void* App_Alloc(size_t size);
// Returns a block of App_Alloc to the heap that App_Alloc chose; null is ignored.
void App_Free(void* block);
