/*
 * Serves allocations out of one region reserved by the constructor. Two circular lists run through
 * the block headers and close at the anchor: one holds every block, the other the free ones, both
 * in address order. Allocate picks a free block, splits it if it is larger than needed and stamps
 * its header; Free puts it back and joins it with free neighbours. No length is stored: a block
 * reaches to the next header, so relinking alone resizes it.
 */
#include "util/heap/heap_manager.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "util/heap/heap_alignment.h"
#include "util/thread/mutex.h"

namespace prj {

const char kFreeBlockTag[] = "fREe";
const char kEndMarkerTag[] = "internal";

namespace {

// Meaningful only when the next header lies above this one. The tail's next link is the anchor,
// outside the region, so callers test Below or skip blocks in use.
size_t Extent(const BlockHeader* block) {
    return reinterpret_cast<uintptr_t>(block->m_Next) - reinterpret_cast<uintptr_t>(block);
}

char* DataOf(BlockHeader* block) {
    return reinterpret_cast<char*>(block) + kBlockHeaderSize;
}

BlockHeader* HeaderAt(char* p) {
    return reinterpret_cast<BlockHeader*>(p);
}

bool Below(const void* a, const void* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

}  // namespace

HeapManager::HeapManager(const HeapConfig& config)
    : m_AnchorPtr(&m_Anchor),
      m_Alignment(config.alignment),
      m_EffectiveAlignment(config.alignment > kBlockHeaderSize ? config.alignment : kBlockHeaderSize),
      m_Name(config.name) {
    std::memset(&m_Anchor, 0, sizeof m_Anchor);
    m_Anchor.m_Tag = kFreeBlockTag;
    // An anchor linked to itself is an empty list, so linking needs no null checks and walks over
    // a heap without a region stop at once.
    m_Anchor.m_Next = m_Anchor.m_Prev = m_Anchor.m_NextFree = m_Anchor.m_PrevFree = &m_Anchor;

    const uint64_t a = m_EffectiveAlignment;
    // Below 3A there is no room for both markers and a block between them.
    uint64_t length = IsPowerOfTwo(m_EffectiveAlignment) ? (uint64_t{config.size} + a - 1) & ~(a - 1)
                                                         : uint64_t{config.size};
    if (length < 3 * a) length = 3 * a;
    if (length > UINT32_MAX) length = 0;
    m_Region = length != 0 ? static_cast<char*>(AlignedAllocate(length, m_EffectiveAlignment)) : nullptr;
    if (m_Region == nullptr) {
        std::fprintf(stderr, "HeapManager[%s]: cannot reserve 0x%x bytes at alignment %u\n",
                     m_Name != nullptr ? m_Name : "", config.size, m_EffectiveAlignment);
        // The region length is still 0 here, so Allocate turns down every request before it
        // touches a list.
        return;
    }
    m_RegionLength = static_cast<uint32_t>(length);
    // The fill has to come before the headers are written, or it would wipe them.
    std::memset(m_Region, 0xFF, m_RegionLength);

    BlockHeader* head = HeaderAt(m_Region + a - kBlockHeaderSize);
    // With size 1000 and A = 64 the length is 1024: head at 0, first at 64, tail at 960, which
    // leaves first an extent of 896.
    BlockHeader* first = HeaderAt(m_Region + 2 * a - kBlockHeaderSize);
    BlockHeader* tail = HeaderAt(m_Region + length - kBlockHeaderSize);
    for (BlockHeader* marker : {head, tail}) {
        std::memset(marker, 0, sizeof *marker);
        // Being marked in use is what stops Free from merging past either end of the region.
        marker->m_Flags = BlockHeader::kInUse | BlockHeader::kEndMarker | BlockHeader::kMark;
        marker->m_Alignment = static_cast<uint16_t>(m_Alignment);
        marker->m_Tag = kEndMarkerTag;
    }
    InitFreeHeader(first);
    LinkAfter(m_Anchor.m_Prev, head, false);
    LinkAfter(m_Anchor.m_Prev, first, false);
    LinkAfter(m_Anchor.m_Prev, tail, false);
    // Linked by hand because LinkAfter uses one predecessor for both lists, and the head marker
    // before this block is not in the free list.
    first->m_NextFree = first->m_PrevFree = &m_Anchor;
    m_Anchor.m_NextFree = m_Anchor.m_PrevFree = first;
}

HeapManager::~HeapManager() {
    AlignedFree(m_Region);
}

void HeapManager::InitFreeHeader(BlockHeader* block) {
    std::memset(block, 0, sizeof *block);
    block->m_Tag = kFreeBlockTag;
}

void HeapManager::LinkAfter(BlockHeader* where, BlockHeader* block, bool in_free_list) {
    block->m_Prev = where;
    block->m_Next = where->m_Next;
    where->m_Next->m_Prev = block;
    where->m_Next = block;
    if (in_free_list) {
        block->m_PrevFree = where;
        block->m_NextFree = where->m_NextFree;
        where->m_NextFree->m_PrevFree = block;
        where->m_NextFree = block;
    }
}

void HeapManager::UnlinkFree(BlockHeader* block) {
    block->m_PrevFree->m_NextFree = block->m_NextFree;
    block->m_NextFree->m_PrevFree = block->m_PrevFree;
    block->m_NextFree = block->m_PrevFree = nullptr;
}

// Taking a block out of the address list hands its bytes to the block before it, whose extent now
// runs to the following header.
void HeapManager::UnlinkAll(BlockHeader* block) {
    block->m_Prev->m_Next = block->m_Next;
    block->m_Next->m_Prev = block->m_Prev;
}

size_t HeapManager::StepLimit() const {
    // Every block spans at least A, so a longer walk means a corrupted list.
    return m_RegionLength / m_EffectiveAlignment + 4;
}

// Takes the lowest fitting block and turns any surplus above need into a new free block. The
// result is still in the free list, as with TakeFromTop; Allocate unlinks it.
BlockHeader* HeapManager::TakeFromBottom(size_t need) {
    for (BlockHeader* b = m_Anchor.m_NextFree; b != &m_Anchor; b = b->m_NextFree) {
        if (!Below(b, b->m_Next)) return nullptr;
        size_t extent = Extent(b);
        if (extent < need) continue;
        if (extent > need) {
            BlockHeader* rest = HeaderAt(reinterpret_cast<char*>(b) + need);
            InitFreeHeader(rest);
            LinkAfter(b, rest, true);
        }
        return b;
    }
    return nullptr;
}

BlockHeader* HeapManager::TakeFromTop(size_t need) {
    for (BlockHeader* b = m_Anchor.m_PrevFree; b != &m_Anchor; b = b->m_PrevFree) {
        if (!Below(b, b->m_Next) || Extent(b) < need) continue;
        if (Extent(b) == need) return b;
        b->m_Tag = kFreeBlockTag;
        b->m_Flags = b->m_Alignment = 0;
        b->m_Size = 0;
        // Cut from the upper end, so the lower part keeps its header and its place in both lists.
        // With an extent of 896 and need 192 the new header lies 704 bytes above b.
        BlockHeader* taken = HeaderAt(reinterpret_cast<char*>(b->m_Next) - need);
        taken->m_Next = taken->m_Prev = taken->m_NextFree = taken->m_PrevFree = nullptr;
        LinkAfter(b, taken, true);
        return taken;
    }
    return nullptr;
}

void* HeapManager::Allocate(uint32_t size, int from_top, const char* tag) {
    ++m_Serial;
    const uint64_t a = m_EffectiveAlignment;
    // 64-bit so that a size near 4 GiB cannot wrap into a small request.
    const uint64_t need64 = a + ((uint64_t{size} + a - 1) & ~(a - 1));
    // With A = 64, a size of 100 needs 64 + 128 = 192 bytes and a size of 0 needs 64, the header
    // alone.
    if (need64 > m_RegionLength) return nullptr;
    const size_t need = static_cast<size_t>(need64);

    BlockHeader* block = from_top != 0 ? TakeFromTop(need) : TakeFromBottom(need);
    if (block == nullptr) return nullptr;
    UnlinkFree(block);
    block->m_Flags = BlockHeader::kInUse | (from_top != 0 ? BlockHeader::kFromTop : 0) |
                     (m_Mark != 0 ? BlockHeader::kMark : 0);
    block->m_Alignment = static_cast<uint16_t>(m_Alignment);
    block->m_Size = size;
    block->m_Tag = tag;
    block->m_Serial = m_Serial;
    std::memset(DataOf(block), 0xCD, size);
    return DataOf(block);
}

void HeapManager::InsertFree(BlockHeader* block) {
    // The anchor is tested before Below because its address has no relation to the region. Address
    // order is what lets the two searches find the lowest and highest fit.
    BlockHeader* before = m_Anchor.m_NextFree;
    while (before != &m_Anchor && Below(before, block)) before = before->m_NextFree;
    // Link in front of `before` (the anchor when every free block lies below).
    block->m_NextFree = before;
    block->m_PrevFree = before->m_PrevFree;
    before->m_PrevFree->m_NextFree = block;
    before->m_PrevFree = block;
}

bool HeapManager::Free(void* p) {
    if (p == nullptr) return false;
    BlockHeader* block = HeaderOf(p);
    if ((block->m_Flags & BlockHeader::kInUse) == 0) return false;

    // The fill stops short of the next header, as p already lies 64 bytes into the block. For A =
    // 128 and size 100 the extent is 256: 128 bytes are filled and the last 64 left alone.
    const size_t keep = block->m_Alignment > kBlockHeaderSize ? block->m_Alignment : kBlockHeaderSize;
    if (block->m_Next != nullptr && Below(block, block->m_Next) && Extent(block) >= keep) {
        std::memset(p, 0xDD, Extent(block) - keep);
    }
    block->m_Tag = kFreeBlockTag;
    block->m_Flags = block->m_Alignment = 0;
    // The block joins the free list before merging, so each merge below only has to unlink the
    // block that disappears.
    InsertFree(block);

    BlockHeader* next = block->m_Next;
    // The anchor's flags are 0, so it would pass for a free block without the first test.
    if (next != &m_Anchor && (next->m_Flags & BlockHeader::kInUse) == 0) {
        UnlinkAll(next);
        UnlinkFree(next);
    }
    BlockHeader* prev = block->m_Prev;
    if (prev != &m_Anchor && (prev->m_Flags & BlockHeader::kInUse) == 0) {
        UnlinkAll(block);
        UnlinkFree(block);
    }
    return true;
}

int32_t HeapManager::GetSize(void* p) {
    if (p == nullptr) return 0;
    const BlockHeader* block = HeaderOf(p);
    return (block->m_Flags & BlockHeader::kInUse) != 0 ? static_cast<int32_t>(block->m_Size) : -1;
}

// Free extents include headers: a fresh 1024-byte region at A = 64 reports 2 used blocks, 1 free
// and 896 bytes free, of which one request can get at most 832.
void HeapManager::UpdateStatistics() {
    m_Statistics.ClearUpper();
    m_Statistics.name = m_Name;
    uint32_t used = 0, free_count = 0, free_total = 0, largest = 0;
    size_t steps = StepLimit();
    for (BlockHeader* b = m_Anchor.m_Next; b != &m_Anchor && b != nullptr && steps-- != 0; b = b->m_Next) {
        if ((b->m_Flags & BlockHeader::kInUse) != 0) {
            ++used;
        } else if (b->m_Next != nullptr) {
            const uint32_t extent = static_cast<uint32_t>(Extent(b));
            free_total += extent;
            ++free_count;
            if (largest < extent) largest = extent;
        }
    }
    m_Statistics.field[HeapStatistics::kLength] = m_RegionLength;
    m_Statistics.field[HeapStatistics::kUsedBlocks] = used;
    m_Statistics.field[HeapStatistics::kFreeOrLargest] = largest;
    m_Statistics.field[HeapStatistics::kFreeBlocks] = free_count;
    m_Statistics.field[HeapStatistics::kFreeTotal] = free_total;
}

// Follows only the next links. The step limit ends the walk when damaged links form a loop that
// misses the anchor.
bool HeapManager::Check(uint32_t /*unused*/) {
    size_t steps = StepLimit();
    for (const BlockHeader* b = m_AnchorPtr->m_Next; steps-- != 0; b = b->m_Next) {
        if (b == nullptr) return false;
        if (b == m_AnchorPtr) return true;
    }
    return false;
}

namespace {

mutex& BlockHeapListMutex() {
    static mutex m;
    return m;
}

// Reached only with BlockHeapListMutex held. Entries are never removed, so the count is of heaps
// created, destroyed ones included.
std::vector<HeapManager*>& BlockHeapList() {
    static std::vector<HeapManager*> list;
    return list;
}

}  // namespace

HeapManager* CreateHeapManager(const HeapConfig& config) {
    HeapManager* heap = new (std::nothrow) HeapManager(config);
    unique_lock lock(BlockHeapListMutex());
    BlockHeapList().push_back(heap);
    return heap;
}

size_t CreatedBlockHeapCount() {
    unique_lock lock(BlockHeapListMutex());
    return BlockHeapList().size();
}

}  // namespace prj
