/*
 * Wraps one block-heap area in an object and forwards its operations to the VoHl functions. The
 * constructor keeps the area pointer only when the memory could be laid out as a heap, so without
 * an area allocation returns null and the queries give zero or null. Debug fills pass m_FillState
 * along from one to the next.
 */
#include "framework/base/vo_debug.h"
#include "framework/memory/vo_heap.h"

VoHeap::VoHeap(void* area, uint32_t size, uint32_t alignment) {
    m_Tag = VO_TAG_HEAP;
    if (VoHlInit(area, size, alignment, 0)) {
        m_Area = area;
        AddFlags(VO_FLAG_READY);
    } else {
        AddFlags(VO_FLAG_FAILED);
    }
}

VoHeap::~VoHeap() = default;

void* VoHeap::Alloc(uint32_t size, uint32_t ownerTag) {
    if (m_Area == nullptr) return nullptr;
    void* p = VoHlAlloc(m_Area, size, ownerTag);
    if (p == nullptr) {
        VoPrintInfo("voheap alloc fail @ %x", ownerTag);
        return nullptr;
    }
    // The fill reads the block's size through its header, so it must follow VoHlAlloc.
    if (m_FillFlags & VO_MEM_FILL_AT_ALLOC)
        m_FillState = VoMemDebugFill(p, m_FillState, m_FillValue, m_FillMask);
    return p;
}

// The state is tested before the count because VoMemGetRefCount traps on anything but a used
// block, while VoMemGetState just reports it. The fill comes before VoHlFree, while the block
// still belongs to the caller.
void VoHeap::Free(void* p, uint32_t ownerTag) {
    // Only a block that this free releases is filled: a referenced block is still in use, and a
    // stale header's size could reach into someone else's memory.
    if ((m_FillFlags & VO_MEM_FILL_AT_FREE) && VoMemGetState(p) == VO_MEM_STATE_USED &&
        VoMemGetRefCount(p, ownerTag) == 0)
        m_FillState = VoMemDebugFill(p, m_FillState, m_FillValue, m_FillMask);
    VoHlFree(p, ownerTag);
}

int32_t VoHeap::Check(uint32_t ownerTag) {
    return m_Area != nullptr ? VoHlCheck(m_Area, ownerTag) : 0;
}

int32_t VoHeap::Compact(VoHlCompactQuery query, VoHlCompactMoved moved, void* user, uint32_t ownerTag) {
    return m_Area != nullptr ? VoHlCompact(m_Area, query, moved, user, ownerTag) : 0;
}

void* VoHeap::FirstFreeBlock(uint32_t ownerTag) {
    return m_Area != nullptr ? VoHlFirstFree(m_Area, ownerTag) : nullptr;
}

void* VoHeap::FirstUsedBlock(uint32_t ownerTag) {
    return m_Area != nullptr ? VoHlFirstUsed(m_Area, ownerTag) : nullptr;
}

uint32_t VoHeap::GetAlignment() {
    return m_Area != nullptr ? VoHlGetAlignment(m_Area) : 0;
}

uint32_t VoHeap::GetSize() {
    return m_Area != nullptr ? VoHlGetSize(m_Area) : 0;
}

void VoHeap::GetStats(VoHeapStats* out, uint32_t ownerTag) {
    if (m_Area != nullptr) {
        VoHlGetStats(m_Area, out, ownerTag);
    } else if (out != nullptr) {
        *out = VoHeapStats{};
    }
}
