// AddressSanitizer poisoning of free heap space; no-ops in builds without the sanitizer.
#pragma once

#include <cstddef>

#include "util/memory/address_sanitizer.h"

#if defined(VO_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vomem {

// Heaps poison only a free block's data; its header stays readable because the free list links
// through it.
inline void Poison(const void* p, size_t size) {
#if defined(VO_ASAN)
    ASAN_POISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}
inline void Unpoison(const void* p, size_t size) {
#if defined(VO_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
    (void)p;
    (void)size;
#endif
}
// A single poisoned byte anywhere in the range makes this true.
inline bool IsPoisoned(const void* p, size_t size) {
#if defined(VO_ASAN)
    return __asan_region_is_poisoned(const_cast<void*>(p), size) != nullptr;
#else
    (void)p;
    (void)size;
    // Header checks then rest on their other tests, such as the tag.
    return false;
#endif
}

}  // namespace vomem
