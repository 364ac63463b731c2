// Alignment arithmetic and the aligned allocation routine of the block heap's region.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prj {

// 0 is not a power of two.
bool IsPowerOfTwo(uint32_t value);
// value rounded up to a multiple of alignment when alignment is a non-zero power of two;
// otherwise value unchanged. Wraps like any unsigned 32-bit sum.
uint32_t RoundUpToAlignment(uint32_t value, uint32_t alignment);
// Halvings of value down to 1, plus 1 when value is not a power of two (0 -> 1, 1 -> 0, 9 -> 4).
uint32_t CeilLog2(uint32_t value);

// size bytes (1 when 0) at a power-of-two alignment (any smaller than a pointer is raised to
// one); null on failure or for an alignment that is not a power of two. Released with AlignedFree, which
// accepts null.
void* AlignedAllocate(size_t size, size_t alignment);
void AlignedFree(void* p);

}  // namespace prj
