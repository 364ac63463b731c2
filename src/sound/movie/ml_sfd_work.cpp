/*
 * Supplies the movie players with work memory from registered areas first, then registered heaps,
 * then the framework's allocator. Each block gets a record saying where it came from, and FreeWork
 * uses that record to return it to the same source. Areas and heaps are kept in lists sorted by
 * priority, so a search simply walks from the head and takes the first that fits. Their in-use
 * counts rise and fall with the blocks, and neither can be unregistered while a block lies inside
 * it.
 */
#include "sound/movie/ml_sfd_work.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"

namespace {

uintptr_t WorkAlignUp(uintptr_t value, uint32_t alignment) {
    // Division instead of a bit mask also handles alignments that are not powers of two: 13 at
    // alignment 8 gives 20 / 8 * 8 = 16. Alignments 0 and 1 leave the value alone.
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

template <class Record>
void WorkUnlink(Record*& head, Record* record) {
    if (record->previous != nullptr) record->previous->next = record->next;
    else head = record->next;
    if (record->next != nullptr) record->next->previous = record->previous;
    // The links are cleared so the record can be inserted again, as happens when a heap or area is
    // registered anew.
    record->next = record->previous = nullptr;
}

// Before the first record of a higher priority value, after those of an equal one.
template <class Record>
void WorkInsertByPriority(Record*& head, Record* record) {
    Record* previous = nullptr;
    Record* at = head;
    // With priorities 1, 5, 5 in the list, a new 3 goes between the 1 and the first 5, and a new 5
    // goes to the end.
    while (at != nullptr && at->priority <= record->priority) {
        previous = at;
        at = at->next;
    }
    record->previous = previous;
    record->next = at;
    if (previous != nullptr) previous->next = record;
    else head = record;
    if (at != nullptr) at->previous = record;
}

template <class Record>
Record* WorkNewRecord() {
    auto* record = static_cast<Record*>(VoMemAlloc(sizeof(Record)));
    // Zeroing gives a new record empty links and an in-use count of 0, which the registration code
    // does not set itself.
    if (record != nullptr) std::memset(record, 0, sizeof(Record));
    return record;
}

bool WorkHeapHolds(VoHeap* heap, const void* address) {
    const auto* area = static_cast<const uint8_t*>(heap->GetArea());
    const auto* p = static_cast<const uint8_t*>(address);
    // The end is exclusive, so an address just past one heap is not mistaken for part of it.
    return area != nullptr && p >= area && p < area + heap->GetSize();
}

bool WorkAreaHolds(const MlSfdAreaRecord* area, const void* address) {
    const auto* p = static_cast<const uint8_t*>(address);
    return p >= area->start && p < area->start + area->size;
}

}  // namespace

MlSfdWork::MlSfdWork() {
    m_Tag = MLSFD_TAG_WORK;
}

MlSfdWork::~MlSfdWork() {
    // This must happen in this destructor: once it has finished, virtual calls no longer reach
    // this class's FreeWork.
    TearDownPlayer();
    if (m_Allocations != nullptr) {
        VoPrintError("[mlsfd]err: exist allocate work.\n");
        VoErrorTrap(nullptr);
    }
    while (m_Heaps != nullptr)
        if (UnregistHeap(m_Heaps->heap) == 0) break;
    while (m_Areas != nullptr)
        if (UnregistMemory(m_Areas->start) == 0) break;
    m_Tag = VO_TAG_DEAD;
}

int32_t MlSfdWork::RegistHeap(VoHeap* heap, uint32_t maxSum, uint32_t maxOne, uint32_t minOne, int32_t priority) {
    if (heap == nullptr) return 0;
    const uint32_t heapSize = heap->GetSize();
    // The limits are cut down in a chain so that minOne <= maxOne <= maxSum <= heap size. For a
    // heap of 1000 bytes, a request of 2000/1500/1200 becomes 1000/1000/1000.
    if (maxSum > heapSize) maxSum = heapSize;
    if (maxOne > maxSum) maxOne = maxSum;
    if (maxOne == 0) return 0;
    if (minOne > maxOne) minOne = maxOne;
    MlSfdHeapRecord* record = m_Heaps;
    while (record != nullptr && record->heap != heap) record = record->next;
    if (record != nullptr) {
        // A known heap is taken out and inserted again because its priority may change. Its in-use
        // count stays, so blocks already handed out still count against the new maxSum.
        WorkUnlink(m_Heaps, record);
    } else {
        record = WorkNewRecord<MlSfdHeapRecord>();
        if (record == nullptr) return 0;
        record->heap = heap;
    }
    record->maxSum = maxSum;
    record->maxOne = maxOne;
    record->minOne = minOne;
    record->priority = priority;
    WorkInsertByPriority(m_Heaps, record);
    return 1;
}

int32_t MlSfdWork::RegistMemory(void* address, uint32_t size, uint32_t maxOne, uint32_t minOne, int32_t priority) {
    if (address == nullptr || size == 0) return 0;
    if (maxOne > size) maxOne = size;
    if (maxOne == 0) return 0;
    if (minOne > maxOne) minOne = maxOne;
    MlSfdAreaRecord* record = m_Areas;
    while (record != nullptr && record->start != address) record = record->next;
    if (record != nullptr) {
        // Registering the same start again can resize the area, but not to a size at or below what
        // is in use. The check comes before the unlink, so a refusal leaves the old record as it
        // was.
        if (record->inUse >= size) return 0;
        WorkUnlink(m_Areas, record);
    } else {
        record = WorkNewRecord<MlSfdAreaRecord>();
        if (record == nullptr) return 0;
        // Only the address is stored; the memory itself stays the caller's, and unregistering
        // frees just the record.
        record->start = static_cast<uint8_t*>(address);
    }
    record->size = size;
    record->maxOne = maxOne;
    record->minOne = minOne;
    record->priority = priority;
    WorkInsertByPriority(m_Areas, record);
    return 1;
}

int32_t MlSfdWork::UnregistHeap(VoHeap* heap) {
    MlSfdHeapRecord* record = m_Heaps;
    while (record != nullptr && record->heap != heap) record = record->next;
    // An unknown heap counts as already removed, so this is a success.
    if (record == nullptr) return 1;
    for (const MlSfdAllocRecord* a = m_Allocations; a != nullptr; a = a->next) {
        // Blocks do not name their heap; the raw address tells which one they belong to.
        if (a->type == MLSFD_WORK_HEAP && WorkHeapHolds(heap, a->raw)) {
            VoPrintError("[mlsfd]err: UnregistHeap fail.\n");
            return 0;
        }
    }
    WorkUnlink(m_Heaps, record);
    VoMemFree(record);
    return 1;
}

int32_t MlSfdWork::UnregistMemory(void* address) {
    MlSfdAreaRecord* record = m_Areas;
    while (record != nullptr && record->start != address) record = record->next;
    if (record == nullptr) return 1;
    for (const MlSfdAllocRecord* a = m_Allocations; a != nullptr; a = a->next) {
        if (a->type == MLSFD_WORK_AREA && WorkAreaHolds(record, a->raw)) {
            VoPrintError("[mlsfd]err: UnregistMemory fail.\n");
            return 0;
        }
    }
    WorkUnlink(m_Areas, record);
    VoMemFree(record);
    return 1;
}

int32_t MlSfdWork::NeedsKitAllocator(int32_t size) {
    // Only maxOne is compared, not minOne or the space left, so 0 does not promise room in an area
    // or heap. AllocWork still has the framework's allocator to fall back on.
    const uint32_t want = size > 0 ? uint32_t(size) : 0;
    for (const MlSfdAreaRecord* a = m_Areas; a != nullptr; a = a->next)
        if (a->maxOne >= want) return 0;
    for (const MlSfdHeapRecord* h = m_Heaps; h != nullptr; h = h->next)
        if (h->maxOne >= want) return 0;
    return 1;
}

void* MlSfdWork::AllocFromArea(MlSfdAllocRecord* record, uint32_t size, uint32_t alignment) {
    for (MlSfdAreaRecord* a = m_Areas; a != nullptr; a = a->next) {
        if (size < a->minOne || size > a->maxOne) continue;
        const uintptr_t start = uintptr_t(a->start);
        const uintptr_t firstFree = start + a->inUse;
        const uintptr_t aligned = WorkAlignUp(firstFree, alignment);
        // The sum is made in 64 bits so that a large size cannot wrap around and appear to fit.
        if (uint64_t(aligned - start) + size > a->size) continue;
        record->type = MLSFD_WORK_AREA;
        record->address = reinterpret_cast<void*>(aligned);
        // The raw block includes the padding before the aligned address. With start 0x1000, 10
        // bytes in use, size 100 and alignment 16, the address is 0x1010, the raw block starts at
        // 0x100A with 106 bytes, and 116 bytes are then in use.
        record->raw = reinterpret_cast<void*>(firstFree);
        record->rawSize = uint32_t(aligned + size - firstFree);
        a->inUse += record->rawSize;
        return record->address;
    }
    return nullptr;
}

void* MlSfdWork::AllocFromHeap(MlSfdAllocRecord* record, uint32_t size, uint32_t alignment) {
    for (MlSfdHeapRecord* h = m_Heaps; h != nullptr; h = h->next) {
        const uint32_t heapAlignment = h->heap->GetAlignment();
        uint64_t needed = WorkAlignUp(size, heapAlignment);
        // A heap with a smaller alignment than requested needs room to move the address up. For
        // 100 bytes at alignment 32 from a heap aligned to 8, this asks for 104 + 32 = 136.
        if (heapAlignment < alignment) needed += alignment;
        // The per-block limits apply to the requested size, while maxSum is charged with the
        // padded one.
        if (size < h->minOne || size > h->maxOne || uint64_t(h->inUse) + needed > h->maxSum) continue;
        void* raw = h->heap->Alloc(uint32_t(needed), 0);
        // The heap can be full even when its budget is not, so the next one gets a try.
        if (raw == nullptr) continue;
        record->type = MLSFD_WORK_HEAP;
        record->raw = raw;
        record->rawSize = uint32_t(needed);
        record->address = reinterpret_cast<void*>(WorkAlignUp(uintptr_t(raw), alignment));
        h->inUse += uint32_t(needed);
        return record->address;
    }
    return nullptr;
}

void* MlSfdWork::AllocWork(int32_t size, int32_t alignment) {
    // The record comes first, so running out of memory here leaves no block to give back.
    MlSfdAllocRecord* record = WorkNewRecord<MlSfdAllocRecord>();
    if (record == nullptr) return nullptr;
    const uint32_t want = size > 0 ? uint32_t(size) : 0;
    const uint32_t align = alignment > 0 ? uint32_t(alignment) : 1;
    record->size = want;
    void* address = AllocFromArea(record, want, align);
    if (address == nullptr) address = AllocFromHeap(record, want, align);
    if (address == nullptr) {
        address = VoMemAllocAligned(want, align);
        if (address == nullptr) {
            VoMemFree(record);
            VoPrintError("[mlsfd]err: work alloc fail.<%u byte>\n", want);
            return nullptr;
        }
        record->type = MLSFD_WORK_SYSTEM;
        record->address = record->raw = address;
        record->rawSize = want;
    }
    // New records go to the end, which keeps the list in allocation order. Since tail points at
    // the link to fill, an empty list needs no special case.
    MlSfdAllocRecord** tail = &m_Allocations;
    MlSfdAllocRecord* last = nullptr;
    while (*tail != nullptr) {
        last = *tail;
        tail = &(*tail)->next;
    }
    record->previous = last;
    *tail = record;
    return address;
}

void MlSfdWork::FreeWork(void* address) {
    // Callers hand back the aligned address, which may differ from the raw one that the heap
    // needs.
    MlSfdAllocRecord* record = m_Allocations;
    while (record != nullptr && record->address != address) record = record->next;
    if (record == nullptr) {
        VoPrintWarning("[mlsfd]war: request ptr(%p) is not exist.\n", address);
        VoErrorTrap(nullptr);
    }
    if (record->type == MLSFD_WORK_SYSTEM) {
        VoMemFree(record->address);
    } else if (record->type == MLSFD_WORK_HEAP) {
        MlSfdHeapRecord* h = m_Heaps;
        while (h != nullptr && !WorkHeapHolds(h->heap, record->raw)) h = h->next;
        if (h == nullptr || h->inUse < record->rawSize) VoErrorTrap("[mlsfd]err: work heap not found.\n");
        h->heap->Free(record->raw, 0);
        h->inUse -= record->rawSize;
    } else {
        MlSfdAreaRecord* a = m_Areas;
        while (a != nullptr && !WorkAreaHolds(a, record->raw)) a = a->next;
        if (a == nullptr || a->inUse < record->rawSize) VoErrorTrap("[mlsfd]err: work area not found.\n");
        // The record leaves the list before the scan below; otherwise the block being freed would
        // still hold the top up.
        WorkUnlink(m_Allocations, record);
        VoMemFree(record);
        // The area is a stack: its first free byte follows the highest block still handed out,
        // so space freed under a live block comes back only with that block.
        uint32_t top = 0;
        // With blocks at 0-100 and 100-200, freeing the first leaves 200 in use, and freeing the
        // second then drops it to 0.
        for (const MlSfdAllocRecord* r = m_Allocations; r != nullptr; r = r->next) {
            if (r->type != MLSFD_WORK_AREA || !WorkAreaHolds(a, r->raw)) continue;
            const auto end = uint32_t(static_cast<const uint8_t*>(r->raw) - a->start) + r->rawSize;
            if (end > top) top = end;
        }
        a->inUse = top;
        return;
    }
    WorkUnlink(m_Allocations, record);
    VoMemFree(record);
}

void MlSfdWork::DumpWork() const {
    VoPrintInfo("\n[mlsfd]-- work.\n");
    int32_t i = 0;
    uint32_t total = 0;
    for (const MlSfdHeapRecord* h = m_Heaps; h != nullptr; h = h->next, ++i) {
        const auto* top = static_cast<const uint8_t*>(h->heap->GetArea());
        VoPrintInfo("\theap[%d] top %p end %p size %u align %u sum %u max %u min %u use %u pri %d", i, top,
                    top + h->heap->GetSize(), h->heap->GetSize(), h->heap->GetAlignment(), h->maxSum, h->maxOne,
                    h->minOne, h->inUse, h->priority);
    }
    i = 0;
    for (const MlSfdAreaRecord* a = m_Areas; a != nullptr; a = a->next, ++i)
        VoPrintInfo("\tdirect addr[%d] buf %p size %u max %u min %u use %u pri %d", i, a->start, a->size, a->maxOne,
                    a->minOne, a->inUse, a->priority);
    // Indexed by the record's type, so the order must match the MLSFD_WORK_ constants: system 0,
    // heap 1, area 2.
    static const char* const kTypes[] = {"system heap", "user heap", "user free area"};
    i = 0;
    for (const MlSfdAllocRecord* r = m_Allocations; r != nullptr; r = r->next, ++i) {
        VoPrintInfo("\twork[%d] %s addr %p size %u raw %p raw size %u", i, kTypes[r->type], r->address, r->size,
                    r->raw, r->rawSize);
        // Raw sizes are summed, so the total includes alignment padding.
        total += r->rawSize;
    }
    VoPrintInfo("\tuse work total ... %u", total);
}
