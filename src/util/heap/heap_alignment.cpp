/*
 * Power-of-two arithmetic on 32-bit values, and aligned blocks from posix_memalign, which free
 * releases.
 */
#include "util/heap/heap_alignment.h"

#include <cstdlib>

namespace prj {

bool IsPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

uint32_t RoundUpToAlignment(uint32_t value, uint32_t alignment) {
    if (!IsPowerOfTwo(alignment)) return value;
    // With alignment 16, 17 becomes 32 & ~15 = 32, while 16 becomes 31 & ~15 = 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

uint32_t CeilLog2(uint32_t value) {
    uint32_t halvings = 0;
    for (uint32_t v = value; v > 1; v >>= 1) ++halvings;
    return IsPowerOfTwo(value) ? halvings : halvings + 1;
}

void* AlignedAllocate(size_t size, size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    // posix_memalign refuses an alignment that is not a multiple of the pointer size.
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) return nullptr;
    return p;
}

void AlignedFree(void* p) {
    std::free(p);
}

}  // namespace prj
