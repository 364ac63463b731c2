#include "app/app_alloc.h"

#include "framework/memory/vo_memory.h"

// The scene graphics layer's general heap serves these once it exists; until then the
// framework's allocator does.
void* App_Alloc(size_t size) {
    return VoMemAlloc(size, 0);
}

void App_Free(void* block) {
    if (block != nullptr) VoMemFree(block, 0);
}
