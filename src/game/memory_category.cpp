#include "game/memory_category.h"

#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "util/heap/heap_cmalloc.h"

namespace {

constexpr prj::HeapConfig kCategories[MEMC_COUNT] = {
    {0x12000000, 32, "MEMC_SYS"},
    {0xF000000, 32, "MEMC_TMP"},
    {0x1000000, 32, "MEMC_MODE"},
    {0x1000000, 32, "MEMC_EVENT"},
    {0x1000000, 32, "MEMC_DEBUG"},
};

prj::HeapCMalloc* g_heaps[MEMC_COUNT] = {};
bool g_heapsCreated = false;

// The arena reserves itself on its first carve, so a category used before main still works.
void* AllocateFromArena(void*, size_t size) {
    return arena::AllocatePages(size);
}

void ReleaseToArena(void*, void* block) {
    arena::FreePages(block);
}

prj::BlockSource ArenaBlockSource() {
    prj::BlockSource source;
    source.allocate = AllocateFromArena;
    source.release = ReleaseToArena;
    return source;
}

void EnsureHeaps() {
    if (!g_heapsCreated) MemCat_InitHeaps();
}

}  // namespace

prj::HeapCMalloc* MemCat_InitHeaps() {
    if (g_heapsCreated) return nullptr;
    prj::HeapCMalloc* last = nullptr;
    for (int32_t category = 0; category < MEMC_COUNT; ++category) {
        last = prj::CreateHeapCMalloc(kCategories[category], ArenaBlockSource());
        if (last == nullptr) VoPrintError("MemCat: cannot create heap %s", kCategories[category].name);
        g_heaps[category] = last;
    }
    g_heapsCreated = true;
    return last;
}

void* MemCat_Alloc(int32_t category, uint32_t size, const char* source) {
    EnsureHeaps();
    if (category < 0 || category >= MEMC_COUNT || g_heaps[category] == nullptr) return nullptr;
    return g_heaps[category]->Allocate(size, 0, source);
}

void MemCat_Free(int32_t category, void* block) {
    EnsureHeaps();
    if (category < 0 || category >= MEMC_COUNT || g_heaps[category] == nullptr) return;
    g_heaps[category]->Free(block);
}

prj::HeapCMalloc* MemCat_GetHeap(int32_t category) {
    EnsureHeaps();
    return category >= 0 && category < MEMC_COUNT ? g_heaps[category] : nullptr;
}
