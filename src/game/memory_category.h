// Memory categories: five named malloc heaps of the utility library with fixed budgets. Their
// blocks come from the arena because the images placed in them hold 32-bit pointer fields. The
// heaps are created on first use.
#pragma once

#include <cstdint>

namespace prj {
class HeapCMalloc;
}

enum MemoryCategory : int32_t {
    MEMC_SYS = 0,
    MEMC_TMP = 1,
    MEMC_MODE = 2,
    MEMC_EVENT = 3,
    MEMC_DEBUG = 4,
    MEMC_COUNT = 5,
};

// Creates the five heaps once; the last heap created, or null when they already existed.
prj::HeapCMalloc* MemCat_InitHeaps();
// Null for a category of 5 or more.
void* MemCat_Alloc(int32_t category, uint32_t size, const char* source);
// Nothing for a category of 5 or more.
void MemCat_Free(int32_t category, void* block);
prj::HeapCMalloc* MemCat_GetHeap(int32_t category);
