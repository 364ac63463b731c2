// The game's allocator pair: the framework, file objects, text grid and scene wrappers take their
// memory from it. Callers zero what they need zeroed.
#pragma once

#include <cstddef>

// The development key "ENABLE_HEAP_CUSTOMIZED" of section "HeapCustomized", read with no file
// name (so its default 1 applies).
bool App_IsHeapCustomized();
// With the customised heaps: the scene graphics layer's general heap (KaAlloc); otherwise the
// framework's allocator.
void* App_Alloc(size_t size);
// Returns a block of App_Alloc to the heap that App_Alloc chose; null is ignored.
void App_Free(void* block);
