// The process-wide allocator: the default heap when one is set, otherwise the run-time heap (an
// allocator inside the memory arena that puts a 48-byte block header in front of every block).
#pragma once

#include <cstddef>
#include <cstdint>

class VoHeap;

// Heap statistics: sizes are data sizes without headers.
struct VoHeapStats {
    uint32_t heapSize;
    uint32_t blockCount;
    uint32_t usedBytes;
    uint32_t largestUsed;
    uint32_t usedCount;
    uint32_t freeBytes;
    uint32_t largestFree;
    uint32_t freeCount;
};
static_assert(sizeof(VoHeapStats) == 32);

// Debug-fill flag bits (process defaults and VoHeap).
inline constexpr uint32_t VO_MEM_FILL_AT_ALLOC = 0x1;
inline constexpr uint32_t VO_MEM_FILL_AT_FREE = 0x2;

// Block states of VoMemGetState.
inline constexpr int32_t VO_MEM_STATE_NONE = 0;
inline constexpr int32_t VO_MEM_STATE_FREE = 1;
inline constexpr int32_t VO_MEM_STATE_USED = 2;

// Data aligned to 32 bytes (the default heap's own alignment when one is set); null on failure,
// after the memory report and "voheap alloc fail @ %x".
void* VoMemAlloc(size_t size, uint32_t ownerTag = 0);
// The same with the caller's alignment (ignored when a default heap is set).
void* VoMemAllocAligned(size_t size, uint32_t alignment, uint32_t ownerTag = 0);
// Releases a block of VoMemAlloc / VoMemAllocAligned (or of any block heap); null is ignored.
// A block with references left only loses one.
void VoMemFree(void* p, uint32_t ownerTag = 0);

// Adds a reference to a used block; null with a message when the count is full.
void* VoMemAddRef(void* p, uint32_t ownerTag = 0);
// Header queries; a pointer that is not a used block (or, for the size, a free heap block) traps.
uint32_t VoMemGetRefCount(const void* p, uint32_t ownerTag = 0);
uint32_t VoMemGetSize(const void* p, uint32_t ownerTag = 0);
uint32_t VoMemGetOwner(const void* p, uint32_t ownerTag = 0);
uint64_t VoMemGetSerial(const void* p, uint32_t ownerTag = 0);
// VO_MEM_STATE_USED, VO_MEM_STATE_FREE (a free heap block) or VO_MEM_STATE_NONE; never traps.
int32_t VoMemGetState(const void* p);
// Data of the next block in address order, or null (always null for a run-time-heap block).
void* VoMemNextBlock(const void* p, uint32_t ownerTag = 0);
// The default heap's statistics, or all zero without one.
void VoMemGetStats(VoHeapStats* out, uint32_t ownerTag = 0);

void VoMemSetDefaultHeap(VoHeap* heap);
inline void VoSetDefaultHeap(VoHeap* heap) {
    VoMemSetDefaultHeap(heap);
}
VoHeap* VoMemGetDefaultHeap();
void VoMemSetDebugFill(uint32_t flags);
void VoMemSetDebugFillPattern(uint8_t value, uint8_t randomMask);
// No default heap, fill flags, state, value and mask 0.
void VoMemResetDefaults();

// Fills the block's data: every byte the value when the mask is 0, otherwise mixes in VoRandom
// bits under the mask. Returns the new fill state.
int32_t VoMemDebugFill(void* p, int32_t state, uint8_t value, uint8_t randomMask);
