#include "app/app_alloc.h"

#include <cstdint>
#include <limits>

#include "framework/memory/vo_memory.h"
#include "platform/win32/ini.h"
#include "scenegfx/system/ka_system.h"

bool App_IsHeapCustomized() {
    static const bool customized =
        GetPrivateProfileIntA("HeapCustomized", "ENABLE_HEAP_CUSTOMIZED", 1, nullptr) != 0;
    return customized;
}

// KaAlloc serves from the scene graphics layer's general heap once it exists and from the
// framework's allocator before that; KaFree tells the two apart by address.
void* App_Alloc(size_t size) {
    if (!App_IsHeapCustomized()) return VoMemAlloc(size, 0);
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
    return KaAlloc(static_cast<int32_t>(size));
}

void App_Free(void* block) {
    if (block == nullptr) return;
    if (App_IsHeapCustomized()) KaFree(block);
    else VoMemFree(block, 0);
}
