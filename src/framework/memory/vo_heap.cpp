#include "framework/memory/vo_heap.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/vo_asan.h"
#include "framework/memory/vo_heap_index.h"
#include "framework/memory/vo_heap_layout.h"

using namespace vomem;

namespace vomem {

BlockHeader* ReadableHeader(const void* data) {
    uintptr_t address = reinterpret_cast<uintptr_t>(data);
    if (data == nullptr || (address & 3) != 0 || address < kBlockHeaderSize) return nullptr;
    BlockHeader* header = HeaderOf(data);
    if (!arena::IsCarved(header, kBlockHeaderSize) || IsPoisoned(header, kBlockHeaderSize)) return nullptr;
    return header;
}

}  // namespace vomem

namespace {

uint32_t Off(const void* p) {
    return p == nullptr ? 0 : arena::OffsetOf(p);
}

bool AreaReadable(const void* area) {
    return area != nullptr && (reinterpret_cast<uintptr_t>(area) & 3) == 0 &&
           arena::IsCarved(area, kAreaHeaderSize) && !IsPoisoned(area, kAreaHeaderSize);
}

// The area after its tag check. The carve lookup behind AreaReadable takes the arena's lock, so
// it runs once per area until the arena takes the area's range back; the area header's tag is
// read always.
AreaHeader* CheckedArea(void* area, uint32_t ownerTag) {
    auto* heap = static_cast<AreaHeader*>(area);
    FreeIndex* recent = RecentIndex();
    if (recent->VerifiedArea() == heap && !IsPoisoned(area, kAreaHeaderSize) && heap->tag == kAreaTag)
        return heap;
    if (!AreaReadable(area) || heap->tag != kAreaTag)
        VoErrorTrapf(VO_TRAP_CLASS_BLOCK_HEAP, "Illegal heap area @ %x", ownerTag);
    FreeIndex& index = IndexOf(heap);
    if (arena::IsCarved(area, heap->size)) index.MarkVerified(heap->size);
    return heap;
}

// The index of the area this thread used last, when that area is verified, tagged and its free
// list is as the index last saw it: the state in which an operation needs no other check.
FreeIndex* ReadyIndex(const AreaHeader* heap) {
    FreeIndex* recent = RecentIndex();
    if (recent->VerifiedArea() != heap || IsPoisoned(heap, kAreaHeaderSize) || heap->tag != kAreaTag ||
        !recent->InSync(heap))
        return nullptr;
    return recent;
}

}  // namespace

namespace vomem {

bool InArea(const AreaHeader* area, const BlockHeader* block) {
    uintptr_t start = reinterpret_cast<uintptr_t>(area) + kAreaHeaderSize;
    uintptr_t end = reinterpret_cast<uintptr_t>(area) + area->size;
    uintptr_t at = reinterpret_cast<uintptr_t>(block);
    return block != nullptr && (at & 3) == 0 && at >= start && at + kBlockHeaderSize <= end &&
           !IsPoisoned(block, kBlockHeaderSize);
}

}  // namespace vomem

namespace {

uintptr_t AlignDown(uintptr_t value, uint32_t alignment) {
    // Alignments are multiples of 4, usually powers of two: those skip the division.
    if ((alignment & (alignment - 1)) == 0) return value & ~static_cast<uintptr_t>(alignment - 1);
    return value / alignment * alignment;
}

// `self` is the block's own offset.
[[gnu::always_inline]] inline void ListPushFront(uint32_t* head, BlockHeader* block, uint32_t self) {
    const uint32_t first = *head;
    block->listPrev = 0;
    block->listNext = first;
    if (first != 0) BlockAt(first)->listPrev = self;
    *head = self;
}

// The walk the index replaces, kept for a free list that fails the index's rebuild: a damaged
// area behaves as it always did. Insertion goes before the first block whose size is not
// smaller, so equal sizes keep the newest first.
uint32_t WalkFirstNotSmaller(const AreaHeader* area, uint32_t size) {
    uint32_t cur = area->freeList;
    while (cur != 0 && BlockAt(cur)->size < size) cur = BlockAt(cur)->listNext;
    return cur;
}

void WalkInsert(AreaHeader* area, BlockHeader* block) {
    uint32_t prev = 0;
    uint32_t cur = area->freeList;
    while (cur != 0 && BlockAt(cur)->size < block->size) {
        prev = cur;
        cur = BlockAt(cur)->listNext;
    }
    ListLinkBetween(&area->freeList, block, prev, cur);
}

// The free list for the span of one operation: through the area's index when the index matches
// the list (rebuilt when the area changed behind it), else by walking. Closing records the list
// state the index has seen.
class FreeList {
public:
    explicit FreeList(AreaHeader* heap) : m_Heap(heap) {
        FreeIndex& index = IndexOf(heap);
        if (index.InSync(heap) || index.Rebuild(heap)) m_Index = &index;
    }
    // Over an index that ReadyIndex returned for the area (never null).
    FreeList(AreaHeader* heap, FreeIndex* ready) : m_Heap(heap), m_Index(ready) {
        if (ready == nullptr) __builtin_unreachable();
    }
    ~FreeList() { Close(); }
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;

    [[gnu::always_inline]] uint32_t FirstNotSmaller(uint32_t size) const {
        return m_Index != nullptr ? m_Index->FirstNotSmaller(size) : WalkFirstNotSmaller(m_Heap, size);
    }
    [[gnu::always_inline]] void Remove(BlockHeader* block) {
        if (m_Index != nullptr)
            m_Index->Remove(m_Heap, block);
        else
            ListRemove(&m_Heap->freeList, block);
    }
    [[gnu::always_inline]] void Insert(BlockHeader* block) {
        if (m_Index != nullptr)
            m_Index->Insert(m_Heap, block);
        else
            WalkInsert(m_Heap, block);
    }
    // Gives a listed block a new size and moves it to where that size belongs.
    [[gnu::always_inline]] void Resize(BlockHeader* block, uint32_t size) {
        if (m_Index != nullptr) {
            m_Index->Resize(m_Heap, block, size);
        } else {
            ListRemove(&m_Heap->freeList, block);
            block->size = size;
            WalkInsert(m_Heap, block);
        }
    }
    // Resize for a block that grows.
    [[gnu::always_inline]] void Grow(BlockHeader* block, uint32_t size) {
        if (m_Index != nullptr)
            m_Index->Grow(m_Heap, block, size);
        else
            Resize(block, size);
    }
    void Close() {
        if (m_Index != nullptr) m_Index->Sync(m_Heap);
    }

private:
    AreaHeader* m_Heap;
    FreeIndex* m_Index = nullptr;
};

uint8_t* DataEnd(BlockHeader* block) {
    return block->data() + block->size;
}

// A header that has stopped being a block loses its tag, so a stale pointer to its data is
// recognised as no block at all instead of reading the old state left in the free space.
void Retire(BlockHeader* header) {
    header->tag = 0;
}

// `into` (the lower neighbour) takes over `from`, which must follow it in address order.
void Absorb(BlockHeader* into, BlockHeader* from) {
    into->size = static_cast<uint32_t>(DataEnd(from) - into->data());
    into->physNext = from->physNext;
    if (into->physNext != 0) BlockAt(into->physNext)->physPrev = Off(into);
    Retire(from);
}

// The area of a used heap block, or null when the header is not one.
AreaHeader* UsedBlockArea(BlockHeader* block) {
    if (block->tag != kBlockUsed || block->heap == 0) return nullptr;
    AreaHeader* area = AreaAt(block->heap);
    if (!AreaReadable(area) || area->tag != kAreaTag || !InArea(area, block)) return nullptr;
    return area;
}

// The used block in front of `p` when it belongs to the area of `recent`, the index this thread
// used last, found without the carve lookups: that area's range was verified carved and has not
// been returned since (else the index covers nothing). Null otherwise; the caller then takes the
// general path.
AreaHeader* RecentUsedBlockArea(const FreeIndex* recent, const void* p, BlockHeader** block) {
    if (!recent->Covers(p)) return nullptr;
    AreaHeader* area = recent->Area();
    BlockHeader* header = HeaderOf(p);
    // Covers placed the header inside the verified range, which is the area while its header
    // still gives the verified size (InArea's remaining bound is the end it gives).
    if (IsPoisoned(header, kBlockHeaderSize) || IsPoisoned(area, kAreaHeaderSize) || area->tag != kAreaTag ||
        header->tag != kBlockUsed || header->heap != recent->AreaOffset() || area->size != recent->VerifiedSize())
        return nullptr;
    *block = header;
    return area;
}

}  // namespace

int32_t VoHlInit(void* area, uint32_t size, uint32_t alignment, uint32_t ownerTag) {
    if (area == nullptr || (reinterpret_cast<uintptr_t>(area) & 3) != 0 || !arena::IsCarved(area, size))
        VoErrorTrapf(VO_TRAP_CLASS_BLOCK_HEAP, "Illegal memory area @ %x", ownerTag);
    if (alignment == 0 || alignment % 4 != 0) {
        VoPrintError("illegal heap alignment %u @ %x", alignment, ownerTag);
        return 0;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(area);
    uintptr_t firstData = AlignDown(start + kFirstDataOffset + alignment - 1, alignment);
    if (firstData - start >= size) {
        VoPrintError("too small heap area @ %x", ownerTag);
        return 0;
    }
    Unpoison(area, size);
    auto* header = static_cast<AreaHeader*>(area);
    auto* block = reinterpret_cast<BlockHeader*>(firstData - kBlockHeaderSize);
    std::memset(header, 0, sizeof(AreaHeader));
    std::memset(block, 0, sizeof(BlockHeader));
    block->tag = kBlockFree;
    block->ownerTag = ownerTag;
    block->heap = Off(area);
    block->size = static_cast<uint32_t>(start + size - firstData);
    header->tag = kAreaTag;
    header->constant = 12;
    header->self = Off(area);
    header->size = size;
    header->alignment = alignment;
    header->firstBlock = Off(block);
    header->freeList = Off(block);
    header->blockCount = 1;
    header->freeCount = 1;
    header->ownerTag = ownerTag;
    header->serial.set(kFirstSerial);
    Poison(block->data(), block->size);
    FreeIndex& index = IndexOf(header);
    index.Rebuild(header);
    index.MarkVerified(size);
    return 1;
}

namespace {

// A block taken from the free list becomes used: the newest of the used list, with the next serial.
[[gnu::always_inline]] inline void MarkUsed(AreaHeader* heap, BlockHeader* used, uint32_t ownerTag,
                                             uint32_t self) {
    used->tag = kBlockUsed;
    used->ownerTag = ownerTag;
    used->serial.set(heap->serial.get());
    heap->serial.set(heap->serial.get() + 1);
    heap->usedCount++;
    ListPushFront(&heap->usedList, used, self);
}

// The block at `newHeader`, carved from the top of `free` with `size` bytes of data and placed
// after it in address order; `free` is left to be given its new size (returned).
[[gnu::always_inline]] inline uint32_t CarveTail(AreaHeader* heap, BlockHeader* free, uintptr_t newHeader,
                                                 uintptr_t size) {
    auto* used = reinterpret_cast<BlockHeader*>(newHeader);
    const uint32_t self = arena::OffsetOf(used);
    Unpoison(used, kBlockHeaderSize + size);
    std::memset(used, 0, sizeof(BlockHeader));
    used->heap = heap->self;
    used->size = static_cast<uint32_t>(size);
    used->physPrev = arena::OffsetOf(free);
    used->physNext = free->physNext;
    if (used->physNext != 0) BlockAt(used->physNext)->physPrev = self;
    free->physNext = self;
    heap->blockCount++;
    return static_cast<uint32_t>(newHeader - reinterpret_cast<uintptr_t>(free->data()));
}

// CarveTail with the free block moved to where its new size belongs.
[[gnu::always_inline]] inline BlockHeader* SplitOffTail(AreaHeader* heap, FreeList& freeList, BlockHeader* free,
                                                        uintptr_t newHeader, uintptr_t size) {
    freeList.Resize(free, CarveTail(heap, free, newHeader, size));
    return reinterpret_cast<BlockHeader*>(newHeader);
}

// Allocation from the free list of a checked area.
[[gnu::always_inline]] inline void* AllocFrom(AreaHeader* heap, FreeList& freeList, uint32_t size,
                                              uint32_t ownerTag) {
    uint32_t cur = freeList.FirstNotSmaller(size);
    if (cur == 0) return nullptr;

    BlockHeader* free = BlockAt(cur);
    uintptr_t end = reinterpret_cast<uintptr_t>(DataEnd(free));
    uintptr_t data = AlignDown(end - size, heap->alignment);
    uintptr_t newHeader = data - kBlockHeaderSize;
    BlockHeader* used;
    if (newHeader > reinterpret_cast<uintptr_t>(free) + kSplitDistance) {
        used = SplitOffTail(heap, freeList, free, newHeader, end - data);
    } else {
        freeList.Remove(free);
        used = free;
        Unpoison(used->data(), used->size);
        heap->freeCount--;
    }
    MarkUsed(heap, used, ownerTag, Off(used));
    return used->data();
}

bool NextIsFree(const BlockHeader* block) {
    return block->physNext != 0 && BlockAt(block->physNext)->tag == kBlockFree;
}

bool PrevIsFree(const BlockHeader* block) {
    return block->physPrev != 0 && BlockAt(block->physPrev)->tag == kBlockFree;
}

// The free upper neighbour of a block being released joins it.
[[gnu::always_inline]] inline void AbsorbNext(AreaHeader* heap, FreeList& freeList, BlockHeader* block) {
    BlockHeader* next = BlockAt(block->physNext);
    freeList.Remove(next);
    Absorb(block, next);
    heap->blockCount--;
    heap->freeCount--;
}

// The free lower neighbour of a block being released takes it over.
[[gnu::always_inline]] inline void AbsorbIntoPrev(AreaHeader* heap, FreeList& freeList, BlockHeader* block) {
    BlockHeader* prev = BlockAt(block->physPrev);
    freeList.Grow(prev, static_cast<uint32_t>(DataEnd(block) - prev->data()));
    Absorb(prev, block);
    heap->blockCount--;
    heap->usedCount--;
    Poison(prev->data(), prev->size);
}

// A block being released that no neighbour took over joins the free list.
[[gnu::always_inline]] inline void ListReleased(AreaHeader* heap, FreeList& freeList, BlockHeader* block) {
    heap->usedCount--;
    heap->freeCount++;
    Poison(block->data(), block->size);
    freeList.Insert(block);
}

// Release of a used block without references, after it left the used list.
[[gnu::always_inline]] inline void ReleaseInto(AreaHeader* heap, FreeList& freeList, BlockHeader* block) {
    if (NextIsFree(block)) AbsorbNext(heap, freeList, block);
    if (PrevIsFree(block))
        AbsorbIntoPrev(heap, freeList, block);
    else
        ListReleased(heap, freeList, block);
}

// The paths for an area that is not the one last used, or that changed behind its index.
[[gnu::noinline]] void* AllocChecked(void* area, uint32_t size, uint32_t ownerTag) {
    AreaHeader* heap = CheckedArea(area, ownerTag);
    FreeList freeList(heap);
    return AllocFrom(heap, freeList, size, ownerTag);
}

// 1, in a form the compiler cannot see through: a function returning it stays a tail call of
// its caller instead of a call followed by the constant.
inline int32_t Done() {
    int32_t done = 1;
    asm("" : "+r"(done));
    return done;
}

// The release paths below take a block that has left the used list, its own list links perhaps
// not yet cleared.
[[gnu::noinline]] int32_t ReleaseChecked(AreaHeader* heap, BlockHeader* block) {
    block->listPrev = 0;
    block->listNext = 0;
    FreeList freeList(heap);
    ReleaseInto(heap, freeList, block);
    return Done();
}

[[gnu::noinline, gnu::cold]] int32_t FreeOfNull(uint32_t ownerTag) {
    VoPrintInfo("INFO: pointer is NULL. @ %x.", ownerTag);
    return 0;
}

// VoHlFree of a block outside the area this thread used last (or of null, or of what is no used
// block).
[[gnu::noinline]] int32_t FreeOfOtherArea(void* p, uint32_t ownerTag) {
    if (p == nullptr) return FreeOfNull(ownerTag);
    BlockHeader* block = ReadableHeader(p);
    AreaHeader* heap = block != nullptr ? UsedBlockArea(block) : nullptr;
    if (heap == nullptr) {
        VoPrintError("Illegal free call @ %x.", ownerTag);
        return 0;
    }
    if (block->refCount != 0) {
        block->refCount--;
        return 1;
    }
    block->tag = kBlockFree;
    ListRemove(&heap->usedList, block);
    return ReleaseChecked(heap, block);
}

// The split in VoHlAlloc's fast path, of the block heading the run of class `cls`.
[[gnu::noinline]] void* AllocSplitting(FreeIndex* ready, uint32_t cls, BlockHeader* free, uintptr_t newHeader,
                                       uintptr_t size, uint32_t ownerTag) {
    AreaHeader* heap = ready->Area();
    ready->ShrinkHead(heap, free, cls, CarveTail(heap, free, newHeader, size));
    auto* used = reinterpret_cast<BlockHeader*>(newHeader);
    MarkUsed(heap, used, ownerTag, arena::OffsetOf(used));
    ready->Sync(heap);
    return used->data();
}

// Allocation whose class's first block is smaller than the request (an odd size at the area's
// end, or a class of several sizes), or that takes a whole block above the first bitmap word's
// classes: the general search.
[[gnu::noinline]] void* AllocPastHead(AreaHeader* heap, FreeIndex* ready, uint32_t size, uint32_t ownerTag) {
    FreeList freeList(heap, ready);
    return AllocFrom(heap, freeList, size, ownerTag);
}

// VoHlFree's release when the upper neighbour is free (the lower one perhaps too), and when only
// the lower one is: one function each, so that neither tests again what VoHlFree found.
[[gnu::noinline]] int32_t ReleaseMergingNext(AreaHeader* heap, FreeIndex* ready, BlockHeader* block) {
    block->listPrev = 0;
    block->listNext = 0;
    FreeList freeList(heap, ready);
    AbsorbNext(heap, freeList, block);
    if (PrevIsFree(block))
        AbsorbIntoPrev(heap, freeList, block);
    else
        ListReleased(heap, freeList, block);
    return Done();
}

[[gnu::noinline]] int32_t ReleaseMergingPrev(AreaHeader* heap, FreeIndex* ready, BlockHeader* block) {
    block->listPrev = 0;
    block->listNext = 0;
    FreeList freeList(heap, ready);
    AbsorbIntoPrev(heap, freeList, block);
    return Done();
}

// The end of VoHlFree's release between used neighbours when the block does not go before the
// head of a class: out of line, so that the common case makes no call.
[[gnu::noinline]] int32_t ReleaseInsertingElsewhere(AreaHeader* heap, FreeIndex* ready, BlockHeader* block) {
    ready->InsertElsewhere(heap, block);
    ready->Sync(heap);
    return Done();
}

}  // namespace

void* VoHlAlloc(void* area, uint32_t size, uint32_t ownerTag) {
    auto* heap = static_cast<AreaHeader*>(area);
    FreeIndex* ready = ReadyIndex(heap);
    if (ready == nullptr) [[unlikely]]
        return AllocChecked(area, size, ownerTag);
    // Taking a whole block is the common case and runs here inline; splitting leaves by a tail
    // call, so the common case makes no further call and passes no free-list object around.
    const uint32_t cls = ready->FirstClassInUseFor(size);
    const uint32_t cur = ready->HeadOf(cls);
    if (cur == 0) return nullptr;
    BlockHeader* free = BlockAt(cur);
    // An alignment that is not a power of two takes the general path too: its division would
    // cost the common case registers.
    const uint32_t alignment = heap->alignment;
    uint32_t lowBits = alignment - 1;
    asm("" : "+r"(lowBits));  // else the compiler counts the bits of a power of two the long way
    const uint32_t freeSize = free->size;
    if (freeSize < size || (alignment & lowBits) != 0) [[unlikely]]
        return AllocPastHead(heap, ready, size, ownerTag);
    // Every block's data starts aligned, so the highest aligned address at which `size` bytes
    // still end within the block lies an aligned distance into its data; the new block's header
    // is that far above the free block's.
    const uint32_t offset = (freeSize - size) & ~lowBits;
    if (offset > kSplitDistance) {
        const uintptr_t newHeader = reinterpret_cast<uintptr_t>(free) + offset;
        return AllocSplitting(ready, cls, free, newHeader, freeSize - offset, ownerTag);
    }
    if (cls >= 64) [[unlikely]]
        return AllocPastHead(heap, ready, size, ownerTag);
    ready->RemoveFirstWordHead(heap, free, cls);
    Unpoison(free->data(), free->size);
    heap->freeCount--;
    MarkUsed(heap, free, ownerTag, cur);
    ready->Sync(heap);
    return free->data();
}

int32_t VoHlFree(void* p, uint32_t ownerTag) {
    // Null is covered by no area, so it takes the other path, which reports it.
    FreeIndex* recent = RecentIndex();
    BlockHeader* block = nullptr;
    AreaHeader* heap = RecentUsedBlockArea(recent, p, &block);
    if (heap == nullptr) [[unlikely]]
        return FreeOfOtherArea(p, ownerTag);
    if (block->refCount != 0) {
        block->refCount--;
        return 1;
    }
    block->tag = kBlockFree;
    ListUnlink(&heap->usedList, block);
    if (!recent->InSync(heap)) [[unlikely]]
        return ReleaseChecked(heap, block);
    // A block between two used neighbours is the common case and runs here inline (as in
    // VoHlAlloc); merging leaves by a tail call. Insert sets the block's list links.
    if (NextIsFree(block)) return ReleaseMergingNext(heap, recent, block);
    if (PrevIsFree(block)) return ReleaseMergingPrev(heap, recent, block);
    heap->usedCount--;
    heap->freeCount++;
    Poison(block->data(), block->size);
    if (!recent->InsertBeforeClassHead(heap, block)) [[unlikely]]
        return ReleaseInsertingElsewhere(heap, recent, block);
    recent->Sync(heap);
    return 1;
}

int32_t VoHlCheck(void* area, uint32_t ownerTag) {
    auto* heap = static_cast<AreaHeader*>(area);
    if (!AreaReadable(area) || heap->tag != kAreaTag) {
        VoPrintInfo("Bad heap area @ %x", ownerTag);
        return 0;
    }
    if (heap->freeCount + heap->usedCount != heap->blockCount) {
        VoPrintInfo("Bad heap block count @ %x", ownerTag);
        return 0;
    }
    uint32_t prev = 0;
    uint32_t cur = heap->firstBlock;
    for (uint32_t i = 0; i < heap->blockCount; ++i) {
        BlockHeader* block = BlockAt(cur);
        bool last = i + 1 == heap->blockCount;
        if (!InArea(heap, block) || (block->tag & kBlockMark) != (kBlockFree & kBlockMark) ||
            block->physPrev != prev || (last != (block->physNext == 0)) ||
            (block->physNext != 0 && block->physNext <= cur)) {
            VoPrintInfo("Bad heap block chain @ %x", ownerTag);
            return 0;
        }
        prev = cur;
        cur = block->physNext;
    }
    struct ListWalk {
        uint32_t head, count, tag;
        const char* message;
    };
    const ListWalk lists[] = {
        {heap->usedList, heap->usedCount, kBlockUsed, "Bad heap use block chain @ %x"},
        {heap->freeList, heap->freeCount, kBlockFree, "Bad heap free block chain @ %x"}};
    for (const ListWalk& list : lists) {
        uint32_t at = list.head;
        uint32_t before = 0;
        for (uint32_t i = 0; i < list.count; ++i) {
            BlockHeader* block = BlockAt(at);
            if (!InArea(heap, block) || block->tag != list.tag || block->listPrev != before) {
                VoPrintInfo(list.message, ownerTag);
                return 0;
            }
            before = at;
            at = block->listNext;
        }
        if (at != 0) {
            VoPrintInfo(list.message, ownerTag);
            return 0;
        }
    }
    return 1;
}

void VoHlGetStats(void* area, VoHeapStats* out, uint32_t ownerTag) {
    AreaHeader* heap = CheckedArea(area, ownerTag);
    if (out == nullptr) return;
    std::memset(out, 0, sizeof(*out));
    out->heapSize = heap->size;
    out->blockCount = heap->blockCount;
    uint32_t cur = heap->firstBlock;
    for (uint32_t i = 0; i < heap->blockCount && cur != 0; ++i) {
        BlockHeader* block = BlockAt(cur);
        if (block->tag == kBlockUsed) {
            out->usedBytes += block->size;
            out->usedCount++;
            if (block->size > out->largestUsed) out->largestUsed = block->size;
        } else {
            out->freeBytes += block->size;
            out->freeCount++;
            if (block->size > out->largestFree) out->largestFree = block->size;
        }
        cur = block->physNext;
    }
}

void* VoHlFirstFree(void* area, uint32_t ownerTag) {
    AreaHeader* heap = CheckedArea(area, ownerTag);
    return heap->freeList != 0 ? BlockAt(heap->freeList)->data() : nullptr;
}

void* VoHlFirstUsed(void* area, uint32_t ownerTag) {
    AreaHeader* heap = CheckedArea(area, ownerTag);
    return heap->usedList != 0 ? BlockAt(heap->usedList)->data() : nullptr;
}

void* VoHlNextBlock(const void* p, uint32_t ownerTag) {
    BlockHeader* block = ReadableHeader(p);
    if (block != nullptr && (block->tag == kRuntimeUsed || block->tag == kRuntimeFree)) return nullptr;
    if (block == nullptr || (block->tag & kBlockMark) != (kBlockFree & kBlockMark))
        VoErrorTrapf(VO_TRAP_CLASS_BLOCK_HEAP, "Illegal heap block @ %x", ownerTag);
    return block->physNext != 0 ? BlockAt(block->physNext)->data() : nullptr;
}

uint32_t VoHlGetAlignment(void* area) {
    return CheckedArea(area, 0)->alignment;
}

uint32_t VoHlGetSize(void* area) {
    return CheckedArea(area, 0)->size;
}

uint32_t VoHlGetOwner(void* area) {
    return CheckedArea(area, 0)->ownerTag;
}

namespace {

// Moves a used block to `target` inside the free block that follows it. The vacated space is
// turned into a used block and released normally, so it merges with a free lower neighbour.
// Returns the moved block's lower neighbour, where the walk continues.
uint32_t MoveBlock(AreaHeader* heap, BlockHeader* block, BlockHeader* free, uintptr_t target) {
    uint8_t* end = DataEnd(free);
    uint32_t freeNext = free->physNext;
    {
        FreeList freeList(heap);
        freeList.Remove(free);
    }
    Retire(free);  // its space now belongs to the moved block
    BlockHeader saved = *block;
    auto* moved = reinterpret_cast<BlockHeader*>(target - kBlockHeaderSize);
    Unpoison(moved, static_cast<size_t>(end - reinterpret_cast<uint8_t*>(moved)));
    std::memmove(moved, block, kBlockHeaderSize + saved.size);
    moved->size = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) - target);
    moved->physNext = freeNext;
    if (freeNext != 0) BlockAt(freeNext)->physPrev = Off(moved);
    if (saved.listPrev != 0)
        BlockAt(saved.listPrev)->listNext = Off(moved);
    else
        heap->usedList = Off(moved);
    if (saved.listNext != 0) BlockAt(saved.listNext)->listPrev = Off(moved);

    BlockHeader* vacated = block;
    std::memset(vacated, 0, sizeof(BlockHeader));
    vacated->tag = kBlockUsed;
    vacated->heap = heap->self;
    vacated->size = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(moved) - vacated->data());
    vacated->physPrev = saved.physPrev;
    vacated->physNext = Off(moved);
    moved->physPrev = Off(vacated);
    ListPushFront(&heap->usedList, vacated, Off(vacated));
    heap->usedCount++;
    heap->freeCount--;
    // The count changed with the list, not behind the index's back.
    if (FreeIndex& index = IndexOf(heap); index.Valid()) index.Sync(heap);
    VoHlFree(vacated->data(), heap->ownerTag);
    return moved->physPrev;
}

}  // namespace

int32_t VoHlCompact(void* area, VoHlCompactQuery query, VoHlCompactMoved moved, void* user,
                    uint32_t ownerTag) {
    AreaHeader* heap = CheckedArea(area, ownerTag);
    uint32_t cur = heap->firstBlock;
    for (uint32_t i = 1; i < heap->blockCount && BlockAt(cur)->physNext != 0; ++i)
        cur = BlockAt(cur)->physNext;
    int32_t moves = 0;
    while (cur != 0) {
        BlockHeader* block = BlockAt(cur);
        uint32_t next = block->physPrev;
        BlockHeader* free = block->physNext != 0 ? BlockAt(block->physNext) : nullptr;
        if (block->tag == kBlockUsed && free != nullptr && free->tag == kBlockFree) {
            uintptr_t oldData = reinterpret_cast<uintptr_t>(block->data());
            uintptr_t target =
                AlignDown(reinterpret_cast<uintptr_t>(DataEnd(free)) - block->size, heap->alignment);
            // The vacated space must hold a header of its own.
            if (target >= oldData + kBlockHeaderSize) {
                void* from = reinterpret_cast<void*>(oldData);
                void* to = reinterpret_cast<void*>(target);
                uint32_t flags = query != nullptr ? query(from, to, user) : (VO_COMPACT_MOVE | 0x1);
                if (flags & VO_COMPACT_MOVE) {
                    next = MoveBlock(heap, block, free, target);
                    moves++;
                    if (moved != nullptr) moved(from, to, user);
                }
                if (flags & VO_COMPACT_STOP) break;
            }
        }
        cur = next;
    }
    return moves;
}
