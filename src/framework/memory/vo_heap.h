// The block heap: a caller's memory area (inside the memory arena) carved into blocks with
// 48-byte headers, a free list sorted by ascending size, a used list (most recent first), merging
// on release, a consistency check, statistics and compaction. VoHeap is the object form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/vo_base.h"
#include "framework/memory/vo_memory.h"

// Compaction callbacks. The query returns flags: VO_COMPACT_MOVE moves the block,
// VO_COMPACT_STOP ends the walk after this block.
inline constexpr uint32_t VO_COMPACT_STOP = 0x2;
inline constexpr uint32_t VO_COMPACT_MOVE = 0x4;
using VoHlCompactQuery = uint32_t (*)(void* oldData, void* newData, void* user);
using VoHlCompactMoved = void (*)(void* oldData, void* newData, void* user);

// Builds the area header and one free block over [area, area + size). 0 with "too small heap
// area @ %x" when no data fits; an area that is null or outside the arena traps.
int32_t VoHlInit(void* area, uint32_t size, uint32_t alignment, uint32_t ownerTag);
void* VoHlAlloc(void* area, uint32_t size, uint32_t ownerTag);
// 1 when the block was released or lost a reference; 0 (with a message) for null or for a
// pointer that is not a used heap block, which leaves the heap unchanged.
int32_t VoHlFree(void* p, uint32_t ownerTag);
int32_t VoHlCheck(void* area, uint32_t ownerTag);
int32_t VoHlCompact(void* area, VoHlCompactQuery query, VoHlCompactMoved moved, void* user,
                    uint32_t ownerTag);
void VoHlGetStats(void* area, VoHeapStats* out, uint32_t ownerTag);
void* VoHlFirstFree(void* area, uint32_t ownerTag);
void* VoHlFirstUsed(void* area, uint32_t ownerTag);
void* VoHlNextBlock(const void* p, uint32_t ownerTag);
uint32_t VoHlGetAlignment(void* area);
uint32_t VoHlGetSize(void* area);
uint32_t VoHlGetOwner(void* area);

inline constexpr uint32_t VO_TAG_HEAP = VoMakeTag("HEAP");

// A heap object over a memory area it does not own.
class VoHeap : public VoBase {
public:
    VoHeap(void* area, uint32_t size, uint32_t alignment);
    ~VoHeap() override;

    void* Alloc(uint32_t size, uint32_t ownerTag);
    void Free(void* p, uint32_t ownerTag);
    int32_t Check(uint32_t ownerTag);
    int32_t Compact(VoHlCompactQuery query, VoHlCompactMoved moved, void* user, uint32_t ownerTag);
    void* FirstFreeBlock(uint32_t ownerTag);
    void* FirstUsedBlock(uint32_t ownerTag);
    uint32_t GetAlignment();
    uint32_t GetSize();
    void GetStats(VoHeapStats* out, uint32_t ownerTag);

    void* GetArea() const { return m_Area; }
    void SetDebugFill(uint32_t flags) { m_FillFlags = flags; }
    void SetDebugFillPattern(uint8_t value, uint8_t randomMask) {
        m_FillValue = value;
        m_FillMask = randomMask;
    }

private:
    void* m_Area = nullptr;
    uint32_t m_FillFlags = 0;
    int32_t m_FillState = 0;
    uint8_t m_FillValue = 0;
    uint8_t m_FillMask = 0;
};
